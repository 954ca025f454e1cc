/*
 * Checks that a WindowCaptureView reports through its callback the top-level window holding it:
 * nothing while it has no parent, that window once it sits in a shown tree, nothing more when the
 * same window is hidden and reshown, a new window after reparenting, and nothing when left
 * parentless; captured() turns null once its window is destroyed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "ui/qt/WindowCaptureView.hpp"

namespace corvane {
namespace {

// The view is made before the screen that holds it is put in a window, as
// a screen's content is; the owner hears of the window once it is there.
TEST(WindowCaptureViewTest, TellsTheHostWindowOnceItIsInOneAndAgainWhenItMoves) {
    std::vector<QWidget*> told;
    auto* view = new WindowCaptureView([&](QWidget* window) { told.push_back(window); });
    auto screen = std::make_unique<QWidget>();
    auto* content = new QWidget(screen.get());
    // Events are flushed before each check so any report the view would queue has already arrived.
    QCoreApplication::processEvents();
    EXPECT_TRUE(told.empty()) << "a view with no parent is its own window, not a host";

    (new QVBoxLayout(content))->addWidget(view);
    screen->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(told, std::vector<QWidget*>{screen.get()}) << "the top-level window, not the parent";
    EXPECT_EQ(view->captured(), screen.get());

    screen->hide();
    screen->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(told.size(), 1u) << "the same window is not told twice";

    // This window is never shown, yet reparenting into it is enough for a report.
    QWidget other;
    view->setParent(&other);
    QCoreApplication::processEvents();
    EXPECT_EQ(told.back(), &other);

    view->setParent(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(told.back(), &other) << "never told of no window";
    delete view;
}

TEST(WindowCaptureViewTest, ForgetsAWindowThatIsGone) {
    auto window = std::make_unique<QWidget>();
    auto* view = new WindowCaptureView(nullptr, window.get());
    QCoreApplication::processEvents();
    ASSERT_EQ(view->captured(), window.get());
    // Owning the view here and unparenting it first keeps the window's destruction from deleting
    // it, so captured() can still be asked afterwards.
    auto survivor = std::unique_ptr<WindowCaptureView>(view);
    view->setParent(nullptr);
    window.reset();
    EXPECT_EQ(survivor->captured(), nullptr);
}

}  // namespace
}  // namespace corvane
