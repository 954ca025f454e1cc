#!/usr/bin/python3
"""Logs in through the real corvane's window and quits it, typed with synthetic keys.

Peers, all private to this run: an Xvfb of its own (no tray host there, so
the lock item opens as a window of its own), a dbus-daemon as both buses
with gnome-keyring's Secret Service on it, and corvane-service on loopback
with a database in a temporary folder. An account is made through the
service's account API and a close-protection password is saved with
`corvane --save-password close-protection`; corvane starts with nobody
logged in, shows its window at the login page with the e-mail field
focused, and this script types the e-mail, Tab, the password and Return
through XTest. Then:
  1. corvane logs the login and registers this desktop with the account;
  2. the preferences name the account's user, and hold no password or token;
  3. Ctrl+Q asks for the close-protection password in a dialog; a wrong one
     is told in a message and corvane keeps running;
  4. Ctrl+Q again with the right password ends corvane with status 0, and
     its output never shows a password.
"""
import ctypes
import ctypes.util
import json
import os
import secrets
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corvane_end_to_end import (Failure, Output,  # noqa: E402
                                check_registration, new_account, run_program_test,
                                start_private_bus, start_secret_store, start_service,
                                start_x_server, wait_until)

X_SPECIAL = {'@': 'at', '.': 'period', '-': 'minus', '\t': 'Tab', '\n': 'Return'}
QUIT_DENIED = 'CloseProtection: salida no autorizada'
QUIT_ALLOWED = 'CloseProtection: salida autorizada'


class Keyboard:
    """Key presses through XTest, as a person's would arrive."""

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library('X11'))
        self.xtst = ctypes.CDLL(ctypes.util.find_library('Xtst'))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XkbKeycodeToKeysym.restype = ctypes.c_ulong
        self.x.XkbKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                              ctypes.c_int]
        self.x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                          ctypes.POINTER(ctypes.c_int)]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                          ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise Failure('cannot open the X display %s' % display)
        self.shift = self._code('Shift_L')
        self.control = self._code('Control_L')

    def _code(self, name):
        return self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(name.encode()))

    def focused_window(self):
        window = ctypes.c_ulong()
        revert = ctypes.c_int()
        self.x.XGetInputFocus(self.display, ctypes.byref(window), ctypes.byref(revert))
        root = self.x.XDefaultRootWindow(self.display)
        return window.value if window.value not in (0, 1, root) else None  # None, PointerRoot

    def _key(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)

    def chord(self, modifier, key):
        """Presses KEY while MODIFIER is held; both are X keysym names
        ('Alt_L', 'w')."""
        codes = [self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(name.encode()))
                 for name in (modifier, key)]
        if not all(codes):
            raise Failure('no key for %s+%s on this display' % (modifier, key))
        for code in codes:
            self._key(code, True)
        for code in reversed(codes):
            self._key(code, False)
        self.x.XSync(self.display, 0)

    def type(self, text):
        for char in text:
            keysym = self.x.XStringToKeysym(X_SPECIAL.get(char, char).encode())
            code = self.x.XKeysymToKeycode(self.display, keysym)
            if not code:
                raise Failure('no key types %r on this display' % char)
            shifted = self.x.XkbKeycodeToKeysym(self.display, code, 0, 0) != keysym
            if shifted:
                self._key(self.shift, True)
            self._key(code, True)
            self._key(code, False)
            if shifted:
                self._key(self.shift, False)
        self.x.XSync(self.display, 0)

    def focus(self, window):
        """What a window manager does when the window is clicked; Xvfb has none."""
        self.x.XSetInputFocus(self.display, window, 2, 0)  # RevertToParent, CurrentTime
        self.x.XSync(self.display, 0)

    def control_chord(self, key):
        self._key(self.control, True)
        self.type(key)
        self._key(self.control, False)
        self.x.XSync(self.display, 0)

    def focus_moves_from(self, window, what):
        """Waits until another window has the focus, and returns it."""
        return wait_until(lambda: (self.focused_window() or window) != window and
                          self.focused_window(), what)


def run(arguments, children, work):
    display = start_x_server(children)
    base_env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'LANG': 'C.UTF-8'}
    db_path = os.path.join(work, 'service.db')
    service = start_service(arguments, children, db_path, base_env)
    user_id, email, password = new_account(service, 'Ana', 'window')

    config_home = os.path.join(work, 'config')
    home = os.path.join(work, 'home')
    runtime = os.path.join(work, 'runtime')
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    bus_address = start_private_bus(children)
    corvane_env = dict(base_env, HOME=home, XDG_CONFIG_HOME=config_home, XDG_RUNTIME_DIR=runtime,
                       XDG_DATA_HOME=os.path.join(home, 'data'), DISPLAY=display,
                       DBUS_SESSION_BUS_ADDRESS=bus_address, DBUS_SYSTEM_BUS_ADDRESS=bus_address,
                       CORVANE_SERVICE_URL=service.base)
    start_secret_store(children, corvane_env)
    guard = 'quit' + secrets.token_hex(6)

    def guard_saved():
        saved = subprocess.run([arguments.corvane, '--save-password', 'close-protection'],
                               input=(guard + '\n').encode(), env=corvane_env,
                               capture_output=True, timeout=30)
        return saved.returncode == 0  # the keyring makes its login collection first
    wait_until(guard_saved, 'the close-protection password saved in the secret store')

    corvane_process = children.start([arguments.corvane], corvane_env, output=True)
    corvane = Output('corvane', corvane_process.stdout)
    corvane.wait_for(r'QtLockTrayItem: no system tray', 'the lock item opening as a window')

    keyboard = Keyboard(display)
    main_window = wait_until(keyboard.focused_window, 'the main window taking the keyboard focus')
    keyboard.type(email + '\t' + password + '\n')

    logged_id = int(corvane.wait_for(r'equipo registrado -- mac_device_id (\d+)',
                                     'logging in and registering the desktop').group(1))
    check_registration(db_path, user_id, logged_id)
    print('ok 1: logged in through the window; the desktop registered with the account')

    preferences_path = os.path.join(config_home, 'corvane', 'preferences.json')

    def logged_in_preferences():
        try:
            with open(preferences_path) as f:
                text = f.read()
            return text if json.loads(text).get('corvane.userId') == user_id else None
        except (OSError, ValueError):
            return None
    text = wait_until(logged_in_preferences, 'the preferences naming the user')
    if password in text:
        raise Failure('the preferences hold the password')
    print('ok 2: the preferences name the user and hold no password')

    # 3. A wrong password keeps corvane running.
    keyboard.control_chord('q')
    prompt = keyboard.focus_moves_from(main_window, 'the close-protection prompt taking the focus')
    since = corvane.mark()
    keyboard.type('wrong' + secrets.token_hex(4) + '\n')
    keyboard.focus_moves_from(prompt, 'the wrong-password message taking the focus')
    keyboard.type('\n')
    corvane.wait_for(QUIT_DENIED, 'the quit refused', since=since)
    if corvane_process.poll() is not None:
        raise Failure('corvane ended after a wrong close-protection password')
    print('ok 3: Ctrl+Q asks for the close-protection password; a wrong one is told and refused')

    # 4. The right one ends it.
    keyboard.focus(main_window)
    keyboard.control_chord('q')
    keyboard.focus_moves_from(main_window, 'the close-protection prompt taking the focus')
    keyboard.type(guard + '\n')
    corvane.wait_for(QUIT_ALLOWED, 'the quit allowed')
    status = corvane_process.wait(timeout=15)
    if status != 0:
        raise Failure('corvane ended with status %d after quitting\n%s' % (status, corvane.tail()))
    if password in corvane.text() or guard in corvane.text():
        raise Failure('corvane printed a password')
    print('ok 4: the right password quits corvane with status 0; its output shows no password')


def main():
    return run_program_test(__doc__.splitlines()[0], run, 'corvane-window-')


if __name__ == '__main__':
    sys.exit(main())
