#include <gtest/gtest.h>

#include <QApplication>

// The widget tests' own main: the application lives on main's stack, so it
// ends before the exit handlers tear down Qt's globals under it.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
