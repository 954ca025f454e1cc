#!/usr/bin/python3
"""Runs `corvane --demo` with a display and moves its phone with real keys.

Peers, all private to this run: an Xvfb of its own (no tray host there, so
the lock item opens as a window of its own); the demo brings its own
reference service on loopback and simulated hardware. Then:
  1. the demo makes the owner's account, logs in and pairs its phone, which
     is heard near; the main window, the lock window and the demo phone
     window are on the display, the demo phone window with the keyboard;
  2. Alt+W ("Walk away") on the demo phone window: the phone walks off,
     is read away, the countdown runs on its floating panel and in the log,
     and the simulated session locks;
  3. Alt+C ("Come back"): the phone is near again, proves its rotating code
     and the simulated session unlocks without anything typed;
  4. SIGTERM ends the demo with status 0; its output never shows the
     owner's password, and it left no preferences behind, neither in the
     user's configuration folder nor in its scratch folder.
"""
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corvane_end_to_end import (SECRETS, Failure, Output,  # noqa: E402
                                run_program_test, start_x_server, wait_until)
from corvane_window_login import Keyboard  # noqa: E402

# The window titles in the English table (LANG=C.UTF-8).
PHONE_WINDOW = 'Demo phone'
MAIN_WINDOW = 'Corvane'
LOCK_WINDOW = 'Corvane lock'
COUNTDOWN_PANEL = 'Locking soon'
# The demo's owner's password, made up for the demo.
OWNER_PASSWORD = 'paseo&vuelta=+1'
# The walk away reads away within a few seconds and then counts 4 s; the
# way back is read near within a few seconds. Generous for a loaded machine.
MOVE_DEADLINE = 20.0


def window(display, title):
    """The X window id of the viewable window named TITLE, or None."""
    shown = subprocess.run(['xwininfo', '-display', display, '-name', title],
                           capture_output=True, text=True)
    if shown.returncode != 0 or 'IsViewable' not in shown.stdout:
        return None
    for line in shown.stdout.splitlines():
        if 'Window id:' in line:
            return int(line.split('Window id:')[1].split()[0], 16)
    return None


def run(arguments, children, work):
    SECRETS.add('the owner\'s password', OWNER_PASSWORD)
    display = start_x_server(children)
    config_home = os.path.join(work, 'config')
    home = os.path.join(work, 'home')
    runtime = os.path.join(work, 'runtime')
    scratch = os.path.join(work, 'tmp')
    os.makedirs(home)
    os.makedirs(scratch)
    os.makedirs(runtime, mode=0o700)
    env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'LANG': 'C.UTF-8', 'HOME': home,
           'XDG_CONFIG_HOME': config_home, 'XDG_RUNTIME_DIR': runtime, 'TMPDIR': scratch,
           'DISPLAY': display}
    demo_process = children.start([arguments.corvane, '--demo'], env, output=True)
    demo = Output('corvane --demo', demo_process.stdout)

    demo.wait_for(r'Demo: cuenta creada y sesión iniciada -- Ana', 'the owner logging in')
    demo.wait_for(r'Demo: teléfono simulado registrado y emparejado', 'the phone pairing')
    demo.wait_for(r'Demo: proximidad -> Near', 'the phone heard near')
    for title in (MAIN_WINDOW, LOCK_WINDOW, PHONE_WINDOW):
        wait_until(lambda: window(display, title), 'the window "%s" shown' % title)
    keyboard = Keyboard(display)
    phone_window = window(display, PHONE_WINDOW)
    wait_until(lambda: keyboard.focused_window() == phone_window,
               'the demo phone window taking the keyboard')
    print('ok 1: logged in, the phone paired and near; the windows are on the display')

    since = demo.mark()
    keyboard.chord('Alt_L', 'w')
    demo.wait_for(r'Demo: el teléfono está alejándose', 'the phone walking away', since=since)
    demo.wait_for(r'Demo: proximidad -> Away', 'the phone read away', MOVE_DEADLINE, since)
    demo.wait_for(r'LockCountdownHUD: 4', 'the countdown starting', MOVE_DEADLINE, since)
    wait_until(lambda: window(display, COUNTDOWN_PANEL), 'the countdown panel shown')
    demo.wait_for(r'LockCountdownHUD: 1', 'the countdown reaching 1', MOVE_DEADLINE, since)
    demo.wait_for(r'AutoLockController: bloqueo enviado correctamente', 'the lock sent',
                  MOVE_DEADLINE, since)
    demo.wait_for(r'Demo: la sesión simulada muestra la pantalla de bloqueo',
                  'the simulated session locking', MOVE_DEADLINE, since)
    wait_until(lambda: not window(display, COUNTDOWN_PANEL), 'the countdown panel gone')
    print('ok 2: walked away; the countdown ran on its panel and the simulated session locked')

    since = demo.mark()
    keyboard.chord('Alt_L', 'c')
    demo.wait_for(r'Demo: el teléfono está volviendo', 'the phone coming back', since=since)
    demo.wait_for(r'Demo: proximidad -> Near', 'the phone read near', MOVE_DEADLINE, since)
    demo.wait_for(r'Demo: móvil verificado -- código rotatorio correcto',
                  'the phone proving its code', MOVE_DEADLINE, since)
    demo.wait_for(r'ScreenUnlocker: la sesión se ha desbloqueado sin escribir nada',
                  'the session unlocking itself', MOVE_DEADLINE, since)
    demo.wait_for(r'Demo: la sesión simulada vuelve al escritorio',
                  'the simulated session unlocked', MOVE_DEADLINE, since)
    print('ok 3: came back; the phone proved its code and the simulated session unlocked')

    demo_process.send_signal(signal.SIGTERM)
    status = demo_process.wait(timeout=15)
    if status != 0:
        raise Failure('corvane --demo ended with status %d after SIGTERM\n%s' %
                      (status, demo.tail()))
    found = SECRETS.found(demo.text())
    if found:
        raise Failure('corvane --demo printed %s' % ', '.join(found))
    left = [os.path.join(folder, name) for folder in (config_home, scratch) if os.path.isdir(folder)
            for name in os.listdir(folder)]
    if left:
        raise Failure('corvane --demo left files behind: %s' % ', '.join(left))
    print('ok 4: SIGTERM ends the demo with status 0; no password printed, no files left')


def main():
    return run_program_test(__doc__.splitlines()[0], run, 'corvane-desktop-demo-', service=False)


if __name__ == '__main__':
    sys.exit(main())
