#!/usr/bin/python3
"""`corvane --save-password` / `--remove-password` against a real secret store.

A private session bus (dbus-daemon without service files, so nothing is
started behind the test's back) with gnome-keyring's
Secret Service on it, its login collection unlocked with a password made up
for this run. The script saves a password through corvane's standard input,
finds the item by its attributes over the Secret Service API and compares
its secret without printing it, removes it, and checks what corvane says
when there is no secret store or the kind is unknown.
"""
import argparse
import os
import secrets
import subprocess
import sys
import tempfile
import time

import dbus

SERVICE = 'com.brindlewave.corvane.sessionpassword'


class Failure(Exception):
    pass


def secret_of(bus, account):
    """The saved secret's bytes, or None when no item matches."""
    service = bus.get_object('org.freedesktop.secrets', '/org/freedesktop/secrets')
    api = dbus.Interface(service, 'org.freedesktop.Secret.Service')
    unlocked, locked = api.SearchItems({'service': SERVICE, 'account': account})
    if locked:
        raise Failure('the item is in a locked collection')
    if not unlocked:
        return None
    _, session = api.OpenSession('plain', dbus.String('', variant_level=1))
    found = api.GetSecrets(unlocked, session)
    return bytes(found[unlocked[0]][2])


def run(corvane, env, args, given=None):
    return subprocess.run([corvane, *args], input=given, env=env, capture_output=True,
                          timeout=30)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--corvane', required=True)
    parser.add_argument('--bus-config', required=True)
    options = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix='corvane-password-') as home:
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=home, XDG_DATA_HOME=home,
                   LANG='C.UTF-8')
        daemon = subprocess.Popen(
            ['dbus-daemon', f'--config-file={options.bus_config}', '--nofork', '--print-address=1', '--nopidfile'],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
        keyring = None
        try:
            address = daemon.stdout.readline().strip()
            if not address:
                raise Failure('the private bus did not start')

            # No secret store on the bus yet: nothing is saved, and corvane says so.
            env['DBUS_SESSION_BUS_ADDRESS'] = address
            refused = run(options.corvane, env, ['--save-password', 'session'], b'pw\n')
            if refused.returncode != 1 or b'refused' not in refused.stderr:
                raise Failure(f'without a secret store: exit {refused.returncode}')

            keyring = subprocess.Popen(
                ['gnome-keyring-daemon', '--foreground', '--unlock', '--components=secrets'],
                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                env=env)
            # The login collection's password, read up to the end of input.
            keyring.stdin.write(secrets.token_hex(8).encode())
            keyring.stdin.close()
            bus = dbus.bus.BusConnection(address)
            account = subprocess.run(['id', '-un'], capture_output=True, text=True).stdout.strip()

            password = 'pässwörd €😀 ' + secrets.token_hex(4)
            deadline = time.monotonic() + 15
            while True:
                saved = run(options.corvane, env, ['--save-password', 'session'],
                            (password + '\n').encode())
                if saved.returncode == 0 or time.monotonic() > deadline:
                    break
                time.sleep(0.2)  # the keyring creates its login collection first
            if saved.returncode != 0:
                raise Failure(f'save: exit {saved.returncode}: {saved.stderr.decode(errors="replace")}')
            if password.encode() in saved.stdout + saved.stderr:
                raise Failure('corvane printed the password')
            if secret_of(bus, account) != password.encode():
                raise Failure('the saved item does not hold the password given')

            # Saving again replaces the one item.
            run(options.corvane, env, ['--save-password', 'session'], b'second\n')
            if secret_of(bus, account) != b'second':
                raise Failure('a second save did not replace the password')

            removed = run(options.corvane, env, ['--remove-password', 'session'])
            if removed.returncode != 0 or secret_of(bus, account) is not None:
                raise Failure('remove left the item in place')
            again = run(options.corvane, env, ['--remove-password', 'session'])
            if again.returncode != 0:
                raise Failure('removing a missing item should succeed')

            for args, given in ((['--save-password', 'bogus'], b'x\n'),
                                (['--save-password'], b'x\n'),
                                (['--save-password', 'session'], b'')):
                wrong = run(options.corvane, env, args, given)
                if wrong.returncode != 2:
                    raise Failure(f'{args} with {len(given)} bytes: exit {wrong.returncode}')
            print('corvane --save-password / --remove-password: OK')
            return 0
        except Failure as failure:
            print(f'FAIL: {failure}')
            return 1
        finally:
            for child in (keyring, daemon):
                if child and child.poll() is None:
                    child.terminate()
                    child.wait(timeout=10)


if __name__ == '__main__':
    sys.exit(main())
