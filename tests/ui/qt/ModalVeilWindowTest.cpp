#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "QtWidgetsTesting.hpp"
#include "ui/qt/ModalVeilWindow.hpp"

namespace corvane {
namespace {

// Qt's offscreen platform has one 800 x 800 screen; the expected frames
// below are worked out on it.
class ModalVeilWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
        parent.setGeometry(200, 150, 300, 200);
        parent.show();
        QCoreApplication::processEvents();
    }

    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget parent;
    ModalVeilWindow veil;
};

TEST_F(ModalVeilWindowTest, DimsAroundTheParentWithTheContentCentredAndBlocksIt) {
    // The offscreen platform draws no frame but reserves 2 pixels for one.
    ASSERT_EQ(parent.frameGeometry(), QRect(198, 148, 304, 204));
    auto* content = new QWidget;
    veil.show(&parent, QSize(460, 480), content);
    QWidget* window = veil.window();
    ASSERT_NE(window, nullptr);
    settle();

    // Larger than the parent: the content's size, centred on the parent
    // (350, 250).
    EXPECT_EQ(window->geometry(), QRect(120, 10, 460, 480));
    EXPECT_EQ(content->parentWidget(), window);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 460, 480));
    EXPECT_TRUE(content->isVisible());

    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(window->windowHandle()->transientParent(), parent.windowHandle());
    EXPECT_EQ(QApplication::activeModalWidget(), window);
    EXPECT_TRUE(window->isActiveWindow());
}

// 55 % black wherever the content leaves it bare; the content is a card
// with a background of its own, not see-through.
TEST_F(ModalVeilWindowTest, IsHalfBlackAroundAnOpaqueContent) {
    veil.show(&parent, QSize(100, 100), new QWidget);
    ASSERT_NE(veil.window(), nullptr);
    const QImage pixels = veil.window()->grab().toImage();
    EXPECT_EQ(pixels.pixelColor(2, 2), QColor(0, 0, 0, ModalVeilWindow::veilAlpha));
    EXPECT_EQ(pixels.pixelColor(pixels.width() / 2, pixels.height() / 2).alpha(), 255);
}

// A dialog whose layout fixes its size, as the prompts' do.
TEST_F(ModalVeilWindowTest, AContentOfAFixedSizeKeepsItAndIsCentredOnIt) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* inside = new QWidget;
    inside->setFixedSize(200, 100);
    layout->addWidget(inside);
    veil.show(&parent, QSize(460, 480), content);
    EXPECT_EQ(content->geometry(), QRect(130, 190, 200, 100));
}

TEST_F(ModalVeilWindowTest, FollowsTheParentWhenItMovesOrGrows) {
    veil.show(&parent, QSize(100, 100), new QWidget);
    parent.setGeometry(50, 40, 500, 300);
    settle();
    ASSERT_NE(veil.window(), nullptr);
    // Larger than the content: the parent's window, frame included.
    EXPECT_EQ(veil.window()->geometry(), QRect(48, 38, 504, 304));
}

TEST_F(ModalVeilWindowTest, WithoutAParentItCentresOnTheScreen) {
    veil.show(nullptr, QSize(460, 480), new QWidget);
    ASSERT_NE(veil.window(), nullptr);
    EXPECT_EQ(veil.window()->geometry(), QRect(170, 160, 460, 480));
}

TEST_F(ModalVeilWindowTest, ContentClosingItselfTakesTheVeilAndTheContentAway) {
    QPointer<QWidget> content = new QWidget;
    veil.show(&parent, QSize(460, 480), content);
    QPointer<QWidget> window = veil.window();
    content->close();
    EXPECT_EQ(veil.window(), nullptr);
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(content.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    veil.hide();  // harmless once gone
}

TEST_F(ModalVeilWindowTest, ASecondShowReplacesTheFirstVeil) {
    QPointer<QWidget> first = new QWidget;
    veil.show(&parent, QSize(460, 480), first);
    QPointer<QWidget> firstWindow = veil.window();
    auto* second = new QWidget;
    veil.show(&parent, QSize(480, 520), second);
    settle();
    EXPECT_TRUE(firstWindow.isNull());
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(veil.window(), nullptr);
    EXPECT_EQ(second->parentWidget(), veil.window());
    EXPECT_EQ(veil.window()->size(), QSize(480, 520));
    // One veil over the parent, not two.
    EXPECT_EQ(parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);
}

}  // namespace
}  // namespace corvane
