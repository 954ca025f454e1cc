#include "programs/PasswordCommand.hpp"

#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lock/PasswordItem.hpp"
#include "platform/linux/LinuxHostInfo.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"
#include "platform/qt/QtRunLoop.hpp"

namespace corvane {

namespace {

// Echo off while the password is typed on a terminal; restored on every way out.
class HiddenInput {
  public:
    HiddenInput() {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        hidden_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~HiddenInput() {
        if (!hidden_) return;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
        std::fputc('\n', stderr);
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

  private:
    termios saved_{};
    bool hidden_ = false;
};

// The first line of standard input, without its line end. The empty line is
// a password like any other; no input at all is none.
std::optional<SecretText> readPassword() {
    if (isatty(STDIN_FILENO)) std::fputs("Password: ", stderr);
    HiddenInput hidden;
    std::vector<char> typed;
    typed.reserve(256);
    bool sawAnything = false;
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        sawAnything = true;
        if (c == '\n') break;
        typed.push_back(static_cast<char>(c));
    }
    if (!typed.empty() && typed.back() == '\r') typed.pop_back();
    std::optional<SecretText> password;
    if (sawAnything) password.emplace(std::string_view(typed.data(), typed.size()));
    explicit_bzero(typed.data(), typed.capacity());
    return password;
}

}  // namespace

std::optional<PasswordCommand::Kind> PasswordCommand::parseKind(std::string_view kind) {
    if (kind == "session") return Kind::session;
    if (kind == "close-protection") return Kind::closeProtection;
    return std::nullopt;
}

int PasswordCommand::run(Action action, Kind kind, int argc, char** argv) {
    std::optional<SecretText> password;
    if (action == Action::save) {
        password = readPassword();
        if (!password) {
            std::fputs("corvane: no password given on standard input\n", stderr);
            return 2;
        }
    }
    QCoreApplication qt(argc, argv);
    QtRunLoop loop;
    LinuxHostInfo host;
    SecretServiceKeychain keychain(loop);
    PasswordItem item(
        keychain,
        kind == Kind::session ? Keychain::sessionPasswordService : Keychain::closeProtectionService,
        host.loginName());
    int status = 1;
    const auto finish = [&](bool succeeded) {
        status = succeeded ? 0 : 1;
        std::fputs(succeeded ? (action == Action::save ? "corvane: password saved\n"
                                                       : "corvane: password removed\n")
                             : "corvane: the secret store refused; nothing changed\n",
                   succeeded ? stdout : stderr);
        QCoreApplication::quit();
    };
    loop.post([&] {
        if (action == Action::save) {
            item.save(std::move(*password), finish);
        } else {
            item.remove(finish);
        }
    });
    qt.exec();
    return status;
}

}  // namespace corvane
