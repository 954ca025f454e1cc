#!/usr/bin/python3
"""Runs the real corvane program against its real peers and watches it work.

Peers, all private to this run: a dbus-daemon standing in for the system and
session buses with python3-dbusmock's BlueZ template (one adapter) and logind
template (one graphical session of this user, found by pid) behind it,
corvane-service on loopback with a database file in a temporary folder, and
an Xvfb as the desktop's display (no tray host there).

The run, each stage a check that stops it with a readable message:
  1. an account made through the service's account API is the one named in
     the preferences; corvane registers this desktop in it, under a
     UUID-shaped hardware id that does not carry /etc/machine-id as is;
  2. a phone logs in and pairs with that desktop through the phone API; the
     configuration poll hands it to the Bluetooth backend, which sets the
     adapter's discovery filter to the phone's service and starts discovery;
  3. the phone is heard near, then far: corvane logs near, then away;
  4. the countdown panel floats on the display while it counts, and goes
     once the countdown runs out and corvane calls Lock on the session; this script,
     playing the desktop's locker, sets LockedHint, and the service then holds
     "locked" for the desktop;
  5. while locked, a phone holding another secret, then one replaying a code
     two 30-second steps old, comes back: corvane subscribes to the code
     characteristic, refuses the code, and Unlock is never called;
  6. the genuine phone comes back with the code it computes from the shared
     secret it got at pairing: corvane accepts it and calls Unlock on the
     session; the locker lifts its lock screen and the service holds
     "unlocked";
  7. a lock requested from the phone through the service calls Lock once more;
  8. SIGTERM ends corvane cleanly, and neither its output nor the files it
     wrote carry the shared secret, the password, the phone's token or the
     desktop's session token (known to the script by its digest in the
     service's database). No Secret Service is on the buses: the shared
     secret lives in corvane's memory for the run and still unlocks in 6.
Every child is ended on the way out, whatever happened.
"""
import argparse
import ctypes
import hashlib
import json
import os
import re
import secrets
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request
import uuid

import dbus

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'platform', 'linux'))
import phone_gatt  # noqa: E402

DEADLINE = 15.0  # generous: polls come every 3 s on a loaded 2-core machine
UUID_SHAPE = re.compile(r'^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$')
MOCK = 'org.freedesktop.DBus.Mock'
DEVICE = 'org.bluez.Device1'
ADAPTER_PATH = '/org/bluez/hci0'
PHONE_ADDRESS = 'AA:BB:CC:DD:EE:02'
LOGIN1 = 'org.freedesktop.login1'
LOGIN1_PATH = '/org/freedesktop/login1'
LOGIN1_MANAGER = 'org.freedesktop.login1.Manager'
LOGIN1_SESSION = 'org.freedesktop.login1.Session'
SECRET_SERVICE = 'org.freedesktop.secrets'
MIN_LOCK_INTERVAL = 5.0  # corvane makes at most one lock attempt in this time
MIN_UNLOCK_INTERVAL = 10.0  # and at most one unlock attempt in this time
# The countdown panel's window title in the English table (LANG=C.UTF-8).
COUNTDOWN_TITLE = 'Locking soon'
VERIFICATION_LIMIT = 8.0  # a code check ends after this at the latest
NO_MATCH = 'verificación fallida -- el código leído'


class Failure(Exception):
    pass


def token_digest(token):
    """What corvane-service keeps of a desktop's session token (BLAKE2b, 32
    bytes, as hex): the script never learns the token itself."""
    return hashlib.blake2b(token.encode(), digest_size=32).hexdigest()


HEX_RUN = re.compile(r'[0-9A-Fa-f]{16,}')


class Secrets:
    """What must never be printed or stored; every message leaves through
    here. Each secret is known by its value, or by its digest alone."""

    def __init__(self):
        self.values = {}
        self.digests = {}

    def add(self, name, value):
        self.values[value.lower()] = name

    def add_digest(self, name, digest):
        self.digests[digest.lower()] = name

    def _digested(self, text):
        return [(run, self.digests[token_digest(run)]) for run in HEX_RUN.findall(text)
                if token_digest(run) in self.digests]

    def found(self, text):
        """The names of the secrets that TEXT carries."""
        lowered = text.lower()
        names = {name for value, name in self.values.items() if value in lowered}
        names.update(name for _, name in self._digested(text))
        return sorted(names)

    def redact(self, text):
        for run, _ in self._digested(text):
            text = text.replace(run, '<redacted>')
        for value in self.values:
            text = re.sub(re.escape(value), '<redacted>', text, flags=re.IGNORECASE)
        return text


SECRETS = Secrets()
LATER = []  # failures that need not stop the run, reported at its end


class Output:
    """Collects a child's output lines as they come, for waiting on them."""

    def __init__(self, name, stream):
        self.name = name
        self.lines = []
        self.closed = False
        self.changed = threading.Condition()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for raw in iter(stream.readline, b''):
            with self.changed:
                self.lines.append(raw.decode('utf-8', 'replace').rstrip('\n'))
                self.changed.notify_all()
        with self.changed:
            self.closed = True
            self.changed.notify_all()

    def text(self):
        with self.changed:
            return '\n'.join(self.lines)

    def mark(self):
        """Where the lines printed from now on start, for wait_for's `since`."""
        with self.changed:
            return len(self.lines)

    def wait_for(self, pattern, what, timeout=DEADLINE, since=0):
        regex = re.compile(pattern)
        end = time.monotonic() + timeout
        with self.changed:
            while True:
                for line in self.lines[since:]:
                    found = regex.search(line)
                    if found:
                        return found
                left = end - time.monotonic()
                if left <= 0 or self.closed:
                    break
                self.changed.wait(left)
        raise Failure('%s: %s did not happen within %.0f s (no line matching %r)\n%s' %
                      (self.name, what, timeout, pattern, self.tail()))

    def tail(self, count=40):
        with self.changed:
            shown = self.lines[-count:]
        return '--- last lines of %s ---\n%s\n---' % (self.name, SECRETS.redact('\n'.join(shown)))


def die_with_this_script():
    # A child must not outlive a run killed from outside (a CTest timeout).
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Children:
    def __init__(self):
        self.processes = []

    def start(self, argv, env, output=False, given=None):
        """Starts a child; GIVEN (bytes), when set, is its whole standard input."""
        process = subprocess.Popen(argv, env=env,
                                   stdin=subprocess.DEVNULL if given is None else subprocess.PIPE,
                                   stdout=subprocess.PIPE if output else subprocess.DEVNULL,
                                   stderr=subprocess.STDOUT if output else subprocess.DEVNULL,
                                   start_new_session=True, preexec_fn=die_with_this_script)
        self.processes.append(process)
        if given is not None:
            process.stdin.write(given)
            process.stdin.close()
        return process

    def stop_all(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def wait_until(check, what, timeout=DEADLINE, interval=0.1):
    end = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() >= end:
            raise Failure('%s did not happen within %.0f s' % (what, timeout))
        time.sleep(interval)


class Service:
    def __init__(self, base):
        self.base = base

    def call(self, method, path, body=None, form=False, token=None):
        headers = {}
        data = None
        if body is not None:
            if form:
                data = urllib.parse.urlencode(body).encode()
                headers['Content-Type'] = 'application/x-www-form-urlencoded'
            else:
                data = json.dumps(body).encode()
                headers['Content-Type'] = 'application/json'
        if token:
            headers['Authorization'] = 'Bearer ' + token
        request = urllib.request.Request(self.base + path, data=data, headers=headers, method=method)
        try:
            with urllib.request.urlopen(request, timeout=10) as reply:
                return json.loads(reply.read())
        except urllib.error.HTTPError as error:
            raise Failure('%s %s answered %d: %s' % (method, path, error.code,
                                                     SECRETS.redact(error.read().decode('utf-8', 'replace'))))


class Bluez:
    def __init__(self, address):
        self.bus = dbus.bus.BusConnection(address)

    def owned(self):
        try:
            return self.bus.name_has_owner('org.bluez')
        except dbus.exceptions.DBusException:
            return False

    def mock(self, path):
        return dbus.Interface(self.bus.get_object('org.bluez', path), MOCK)

    def add_adapter(self):
        dbus.Interface(self.bus.get_object('org.bluez', '/'), 'org.bluez.Mock').AddAdapter(
            'hci0', 'corvane-e2e')

    def add_phone(self, service_uuid, rssi, secret):
        path = dbus.Interface(self.bus.get_object('org.bluez', '/'), 'org.bluez.Mock').AddDevice(
            'hci0', PHONE_ADDRESS, 'Phone')
        # The phone's GATT side is there before its first advertisement.
        phone_gatt.resolve_on_connect(self.bus, path)
        phone_gatt.add_code_service(self.bus, path, service_uuid)
        phone_gatt.set_code(self.bus, path, secret)
        # The phone's first advertisement brings its UUIDs and RSSI together (the
        # mock's own RSSI, -79, would count as a sighting with the UUIDs).
        self.mock(path).UpdateProperties(DEVICE, {
            'UUIDs': dbus.Array([service_uuid.lower()], signature='s'),
            'RSSI': dbus.Int16(rssi)})
        return path

    def set_rssi(self, path, rssi):
        self.mock(path).UpdateProperties(DEVICE, {'RSSI': dbus.Int16(rssi)})

    def calls(self, method):
        """The adapter's calls of METHOD, in order, as (time, arguments)."""
        return [(float(stamp), args) for stamp, args in self.mock(ADAPTER_PATH).GetMethodCalls(method)]


class Logind:
    """logind on the private bus: one active session of this user, which
    GetSessionByPID names as a real desktop's logind does. The script plays
    the desktop's locker by setting LockedHint itself."""

    def __init__(self, address):
        self.bus = dbus.bus.BusConnection(address)
        self.session_path = None

    def owned(self):
        try:
            return self.bus.name_has_owner(LOGIN1)
        except dbus.exceptions.DBusException:
            return False

    def mock(self, path):
        return dbus.Interface(self.bus.get_object(LOGIN1, path), MOCK)

    def add_session(self):
        manager = self.mock(LOGIN1_PATH)
        self.session_path = str(manager.AddSession('e2e', 'seat0', dbus.UInt32(os.getuid()), 'e2e', True))
        manager.AddMethod(LOGIN1_MANAGER, 'GetSessionByPID', 'u', 'o',
                          'ret = dbus.ObjectPath("%s")' % self.session_path)

    def lock_calls(self):
        return [float(stamp) for stamp, _ in self.mock(self.session_path).GetMethodCalls('Lock')]

    def unlock_calls(self):
        return [float(stamp) for stamp, _ in self.mock(self.session_path).GetMethodCalls('Unlock')]

    def set_locked_hint(self, locked):
        session = dbus.Interface(self.bus.get_object(LOGIN1, self.session_path), LOGIN1_SESSION)
        session.SetLockedHint(dbus.Boolean(locked))


def verification_outcome(corvane, since):
    """'accepted', or the reason corvane gave, for the first code check that
    ends after line SINCE."""
    found = corvane.wait_for(r'BLECentralService: (código rotatorio verificado|verificación fallida -- .*)',
                             'the code check ending', since=since)
    return 'accepted' if found.group(1).startswith('código') else found.group(1)


def machine_id():
    try:
        with open('/etc/machine-id') as f:
            return f.read().strip().lower() or None
    except OSError:
        return None


def read_service_line(output):
    found = output.wait_for(r'listening on (http://127\.0\.0\.1:\d+)', 'the service listening')
    return found.group(1)


def remember_session_token(db_path, desktop_id):
    """Adds the desktop's current session token, by its digest, to the secrets."""
    with sqlite3.connect('file:%s?mode=ro' % db_path, uri=True, timeout=5) as db:
        row = db.execute('SELECT session_token_digest FROM mac_devices WHERE id = ?', (desktop_id,)).fetchone()
    if not row or not row[0]:
        raise Failure('the service holds no session token for desktop %d' % desktop_id)
    SECRETS.add_digest('the desktop\'s session token', row[0])


def check_registration(db_path, user_id, logged_id):
    with sqlite3.connect('file:%s?mode=ro' % db_path, uri=True, timeout=5) as db:
        rows = db.execute('SELECT id, hardware_uuid FROM mac_devices WHERE user_id = ?',
                          (user_id,)).fetchall()
    if len(rows) != 1:
        raise Failure('the service holds %d desktops for the account, expected 1' % len(rows))
    desktop_id, hardware_uuid = rows[0]
    if desktop_id != logged_id:
        raise Failure('corvane logged desktop %d but the service holds %d' % (logged_id, desktop_id))
    if not UUID_SHAPE.match(hardware_uuid):
        raise Failure('hardware_uuid %r is not UUID-shaped' % hardware_uuid)
    mid = machine_id()
    if mid and mid in hardware_uuid.replace('-', '').lower():
        # Not fatal at once: the later stages do not depend on it.
        LATER.append('hardware_uuid carries /etc/machine-id as is; it must not leave the machine')
    return desktop_id


def discovery_filter_uuids(args):
    found = dict(args[0]) if args else {}
    return [str(u).lower() for u in found.get('UUIDs', [])]


def run(arguments, children, work):
    bus_address, bluez, logind = start_desktop_bus(children)
    base_env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'LANG': 'C.UTF-8'}
    # Nothing answers for a secret store, and nothing can be started for one.
    if logind.bus.name_has_owner(SECRET_SERVICE) or SECRET_SERVICE in logind.bus.list_activatable_names():
        raise Failure('a Secret Service is reachable on the private bus')

    display = start_x_server(children)
    db_path = os.path.join(work, 'service.db')
    service = start_service(arguments, children, db_path, base_env)

    # 1. The account first, then corvane logged in to it.
    user_id, email, password = new_account(service, 'E2E', 'e2e')
    config_home = os.path.join(work, 'config')
    os.makedirs(os.path.join(config_home, 'corvane'))
    with open(os.path.join(config_home, 'corvane', 'preferences.json'), 'w') as f:
        json.dump({'corvane.userId': user_id}, f)
    home = os.path.join(work, 'home')
    runtime = os.path.join(work, 'runtime')
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    corvane_env = dict(base_env, HOME=home, XDG_CONFIG_HOME=config_home, XDG_RUNTIME_DIR=runtime,
                       DBUS_SYSTEM_BUS_ADDRESS=bus_address, DBUS_SESSION_BUS_ADDRESS=bus_address,
                       DISPLAY=display, CORVANE_SERVICE_URL=service.base)
    corvane_process = children.start([arguments.corvane], corvane_env, output=True)
    corvane = Output('corvane', corvane_process.stdout)
    logged_id = int(corvane.wait_for(r'equipo registrado -- mac_device_id (\d+)',
                                     'registering the desktop').group(1))
    desktop_id = check_registration(db_path, user_id, logged_id)
    remember_session_token(db_path, desktop_id)
    print('ok 1: desktop registered for the account, UUID-shaped hardware id')

    # 2. A phone pairs; the poll hands it to the Bluetooth backend.
    phone_uuid = str(uuid.uuid4()).upper()
    token = service.call('POST', '/mobile/login', {'email': email, 'password': password})['token']
    SECRETS.add('the phone token', token)
    paired = service.call('POST', '/mobile/register_device',
                          {'ble_peripheral_uuid': phone_uuid, 'platform': 'android',
                           'device_model': 'E2E', 'pair_with_mac_device_id': desktop_id}, token=token)
    desktop = next((d for d in paired['desktops'] if d['id'] == desktop_id), None)
    if not desktop or not desktop.get('paired_with_this_phone') or not desktop.get('shared_secret'):
        raise Failure('pairing the phone with desktop %d gave no shared secret' % desktop_id)
    SECRETS.add('the shared secret', desktop['shared_secret'])
    lock, unlock = float(desktop['rssi_lock_threshold']), float(desktop['rssi_unlock_threshold'])

    def filtered_then_started():
        filters = [stamp for stamp, args in bluez.calls('SetDiscoveryFilter')
                   if phone_uuid.lower() in discovery_filter_uuids(args)]
        return filters and any(stamp >= filters[0] for stamp, _ in bluez.calls('StartDiscovery'))

    corvane.wait_for(r'nuevo teléfono objetivo -- ' + phone_uuid, 'the poll handing over the phone',
                     timeout=3 * DEADLINE)
    try:
        wait_until(filtered_then_started, 'SetDiscoveryFilter with the phone\'s UUID, then StartDiscovery')
    except Failure as failure:
        seen = [discovery_filter_uuids(args) for _, args in bluez.calls('SetDiscoveryFilter')]
        raise Failure('%s; filters seen: %s; StartDiscovery calls: %d\n%s' %
                      (failure, seen, len(bluez.calls('StartDiscovery')), corvane.tail()))
    print('ok 2: the paired phone reached the adapter as discovery filter')

    # 3. Near, then far.
    near_rssi = int(unlock) + 5
    phone_path = bluez.add_phone(phone_uuid, near_rssi, desktop['shared_secret'])
    corvane.wait_for(r'BLECentralService: proximidad -- near', 'the phone heard near (RSSI %d)' % near_rssi)
    def move_phone(rssi, state):
        """Reports RSSI around `rssi` until corvane logs `state`. Each report is
        one sighting; a jump this large is believed only once repeated."""
        since = corvane.mark()
        logged = re.compile(r'BLECentralService: proximidad -- ' + state)
        end = time.monotonic() + DEADLINE
        while not any(logged.search(line) for line in list(corvane.lines)[since:]):
            if time.monotonic() >= end:
                raise Failure('corvane did not log %s within %.0f s of RSSI %d\n%s' %
                              (state, DEADLINE, rssi, corvane.tail()))
            bluez.set_rssi(phone_path, rssi)
            rssi = rssi - 1 if rssi % 2 else rssi + 1
            time.sleep(0.3)

    move_phone(int(lock) - 30, 'away')
    print('ok 3: near, then away, logged')

    def countdown_panel_mapped():
        shown = subprocess.run(['xwininfo', '-display', display, '-name', COUNTDOWN_TITLE],
                               capture_output=True, text=True)
        return shown.returncode == 0 and 'IsViewable' in shown.stdout
    wait_until(countdown_panel_mapped, 'the countdown panel "%s" shown' % COUNTDOWN_TITLE)

    # 4. The countdown runs out: the session is asked to lock. The locker
    # shows its lock screen and says so; the service learns it.
    def lock_status():
        reply = service.call('GET', '/mobile/desktop_status?mac_device_id=%d' % desktop_id, token=token)
        return reply['desktop'].get('lock_status')

    first_lock = wait_until(lambda: logind.lock_calls(), 'Lock called on the session %s' % logind.session_path)
    corvane.wait_for(r'AutoLockController: bloqueo enviado correctamente', 'the lock logged as sent')
    logind.set_locked_hint(True)
    wait_until(lambda: lock_status() == 'locked', 'the service holding "locked" for the desktop')
    wait_until(lambda: not countdown_panel_mapped(), 'the countdown panel gone after the lock')
    print('ok 4: walked away, the countdown panel counted, the session locked, the service told')

    # 5. Phones that cannot prove the shared secret come back while the
    # session is locked: corvane reads their code and refuses it, and nothing
    # unlocks.
    shared_secret = desktop['shared_secret']
    other_secret = secrets.token_hex(len(shared_secret) // 2)
    SECRETS.add('the other secret', other_secret)
    last_attempt = None

    def phone_returns(what, **code):
        """The phone, sending CODE (phone_gatt.set_code's terms), comes near
        once the last attempt is far enough back; returns how its check ended."""
        nonlocal last_attempt
        if last_attempt is not None:
            wait_until(lambda: time.monotonic() >= last_attempt + MIN_UNLOCK_INTERVAL + 0.5,
                       'the minimum interval between unlock attempts', timeout=2 * MIN_UNLOCK_INTERVAL)
        phone_gatt.set_code(bluez.bus, phone_path, **code)
        since = corvane.mark()
        subscribed = len(phone_gatt.calls(bluez.bus, phone_path, 'StartNotify'))
        move_phone(near_rssi, 'near')
        corvane.wait_for(r'BLECentralService: verificando el código rotatorio', '%s: a code check starting'
                         % what, since=since)
        last_attempt = time.monotonic()  # no earlier than corvane's own stamp of the attempt
        outcome = verification_outcome(corvane, since)
        if len(phone_gatt.calls(bluez.bus, phone_path, 'StartNotify')) != subscribed + 1:
            raise Failure('%s: the code characteristic was not subscribed once\n%s' % (what, corvane.tail()))
        return outcome

    spoofed = [('a phone holding another secret', {'secret_hex': other_secret}),
               ('a phone replaying a code two steps old', {'secret_hex': shared_secret, 'steps': -2})]
    for what, code in spoofed:
        outcome = phone_returns(what, **code)
        if not outcome.startswith(NO_MATCH):
            raise Failure('%s: the check ended with %r, not with the code refused\n%s' %
                          (what, outcome, corvane.tail()))
        move_phone(int(lock) - 30, 'away')
        # Past the check's own time limit nothing may have unlocked.
        wait_until(lambda: time.monotonic() >= last_attempt + VERIFICATION_LIMIT + 0.5,
                   'the time limit of the check', timeout=2 * VERIFICATION_LIMIT)
        if logind.unlock_calls():
            raise Failure('%s: Unlock was called on the session\n%s' % (what, corvane.tail()))
        print('ok 5: %s: its %d-byte code was read and refused; nothing unlocked' %
              (what, phone_gatt.CODE_BYTES))

    # 6. The genuine phone comes back: its code is accepted and the session is
    # asked to unlock; the locker lifts its lock screen and the service hears it.
    outcome = phone_returns('the genuine phone', secret_hex=shared_secret)
    if outcome != 'accepted':
        raise Failure('the genuine code was not accepted: %s\n%s' % (outcome, corvane.tail()))
    since = corvane.mark()
    wait_until(lambda: logind.unlock_calls(), 'Unlock called on the session %s' % logind.session_path)
    logind.set_locked_hint(False)
    corvane.wait_for(r'ScreenUnlocker: la sesión se ha desbloqueado sin escribir nada',
                     'the session\'s unlock confirmed, nothing typed', since=since)
    wait_until(lambda: lock_status() == 'unlocked', 'the service holding "unlocked" again')
    print('ok 6: the genuine phone came back, its code was accepted, the session unlocked, '
          'the service told')

    # 7. The owner locks the desk from the phone.
    wait_until(lambda: time.time() >= first_lock[0] + MIN_LOCK_INTERVAL + 0.5,
               'the minimum interval between lock attempts', timeout=2 * MIN_LOCK_INTERVAL)
    service.call('POST', '/mobile/request_lock', {'mac_device_id': desktop_id}, token=token)
    wait_until(lambda: len(logind.lock_calls()) == 2, 'Lock called for the remote request',
               timeout=2 * DEADLINE)
    # The same request is seen on later polls and must not lock again.
    time.sleep(7)
    if len(logind.lock_calls()) != 2:
        raise Failure('the remote lock ran %d times\n%s' % (len(logind.lock_calls()) - 1, corvane.tail()))
    print('ok 7: a lock requested from the phone locked the session once')

    # 8. A clean end, and nothing secret printed.
    corvane_process.send_signal(signal.SIGTERM)
    try:
        status = corvane_process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise Failure('corvane still running 10 s after SIGTERM\n' + corvane.tail())
    if status != 0:
        raise Failure('corvane ended with status %d after SIGTERM\n%s' % (status, corvane.tail()))
    wait_until(lambda: corvane.closed, 'corvane\'s output closing', timeout=5)
    remember_session_token(db_path, desktop_id)  # the one it holds last, if it changed
    if SECRETS.found(corvane.text()):
        raise Failure('corvane printed %s' % ', '.join(SECRETS.found(corvane.text())))
    # With no secret store on the buses the phone's secret lived in memory
    # only; no file corvane wrote carries any secret. The preferences it kept
    # are there to be read, or the scan below would prove nothing.
    with open(os.path.join(config_home, 'corvane', 'preferences.json')) as f:
        preferences = json.load(f)
    if preferences.get('corvane.macDeviceId') != desktop_id:
        raise Failure('preferences.json does not hold the registered desktop %d' % desktop_id)
    written = []
    for folder in (config_home, home):
        for root, _, files in os.walk(folder):
            for file_name in files:
                path = os.path.join(root, file_name)
                with open(path, 'rb') as f:
                    found = SECRETS.found(f.read().decode('utf-8', 'replace'))
                if found:
                    written.append('%s to %s' % (', '.join(found), os.path.relpath(path, work)))
    if written:
        raise Failure('corvane wrote ' + '; '.join(written))
    print('ok 8: clean exit on SIGTERM; no secret in its output or in the files it wrote')


def start_x_server(children):
    """An Xvfb of its own for a run; returns its display name."""
    read_end, write_end = os.pipe()
    children.processes.append(subprocess.Popen(
        ['Xvfb', '-displayfd', str(write_end), '-nolisten', 'tcp', '-screen', '0', '1280x800x24'],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, start_new_session=True))
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        raise Failure('Xvfb did not start')
    return ':' + number


def start_private_bus(children):
    """A dbus-daemon of this run's own; returns its address. Its configuration
    starts nothing on demand from the machine."""
    config = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'platform', 'linux',
                          'private-bus.conf')
    private_bus = children.start(['/usr/bin/dbus-daemon', '--config-file=' + config, '--nofork',
                                  '--nopidfile', '--print-address=1'], dict(os.environ), output=True)
    bus_output = Output('dbus-daemon', private_bus.stdout)
    return bus_output.wait_for(r'^\S+$', 'the private bus starting').group(0)


def start_desktop_bus(children):
    """A private bus standing in for the system and session buses, with
    dbusmock's BlueZ (one adapter) and logind (one session of this user) on
    it: (its address, Bluez, Logind)."""
    bus_address = start_private_bus(children)
    mock_env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'DBUS_SYSTEM_BUS_ADDRESS': bus_address}
    children.start([sys.executable, '-m', 'dbusmock', '--system', '--template', 'bluez5'], mock_env)
    bluez = Bluez(bus_address)
    wait_until(bluez.owned, 'org.bluez appearing on the private bus')
    bluez.add_adapter()
    children.start([sys.executable, '-m', 'dbusmock', '--system', '--template', 'logind'], mock_env)
    logind = Logind(bus_address)
    wait_until(logind.owned, 'org.freedesktop.login1 appearing on the private bus')
    logind.add_session()
    return bus_address, bluez, logind


def start_secret_store(children, env):
    """gnome-keyring's Secret Service on ENV's session bus, its login collection
    unlocked with a password made up for this run."""
    children.start(['gnome-keyring-daemon', '--foreground', '--unlock', '--components=secrets'],
                   env, given=secrets.token_hex(8).encode())


def start_service(arguments, children, db_path, env):
    """corvane-service on a free loopback port with its database at DB_PATH."""
    process = children.start([arguments.service, '--db', db_path, '--listen', '127.0.0.1:0'],
                             env, output=True)
    return Service(read_service_line(Output('corvane-service', process.stdout)) + '/api/v1')


def new_account(service, name, prefix):
    """A fresh account made through the account API: (user id, e-mail, password)."""
    password = secrets.token_hex(12)
    SECRETS.add('the password', password)
    email = '%s-%s@example.com' % (prefix, secrets.token_hex(4))
    account = service.call('POST', '/register.php', {'name': name, 'email': email, 'password': password},
                           form=True)
    return account['user']['id'], email, password


def run_program_test(description, run, prefix, finish=lambda: None, service=True):
    """Runs RUN(arguments, children, work) with --corvane (and --service,
    unless SERVICE is false) from the command line, in a scratch folder, and
    ends every child whatever happened; then FINISH. The exit status: 1 on a
    Failure, told redacted."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument('--corvane', required=True)
    if service:
        parser.add_argument('--service', required=True)
    arguments = parser.parse_args()
    children = Children()

    def interrupted(signum, _frame):
        raise Failure('interrupted by signal %d' % signum)

    signal.signal(signal.SIGTERM, interrupted)
    signal.signal(signal.SIGINT, interrupted)
    try:
        with tempfile.TemporaryDirectory(prefix=prefix) as work:
            try:
                run(arguments, children, work)
            finally:
                children.stop_all()
        finish()
    except Failure as failure:
        print('FAIL: ' + SECRETS.redact(str(failure)), file=sys.stderr)
        return 1
    return 0


def reported_later():
    if LATER:
        raise Failure('\n'.join(LATER))


def main():
    return run_program_test(__doc__.splitlines()[0], run, 'corvane-e2e-', reported_later)


if __name__ == '__main__':
    sys.exit(main())
