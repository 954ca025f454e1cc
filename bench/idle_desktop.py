#!/usr/bin/python3
"""Measures what the real corvane costs while it sits idle in the tray.

Peers, all private to each run: an Xvfb of its own, a dbus-daemon standing
in for the system and session buses with python3-dbusmock's BlueZ (one
adapter) and logind (one session of this user) behind it, and
corvane-service on loopback with a database in a temporary folder. The lock
item is measured on two hosts, one run each: the small window that stands
in for a tray where none runs (`window`), and a tray host that speaks
StatusNotifierItem (`tray`: a watcher mocked on the session bus, whose
NewIcon signals from corvane are counted).

An account is made through the service's account API; corvane logs in
through its window (synthetic keys), registers this desktop, and a phone
pairs with it through the phone API, so the configuration poll hands the
phone to the Bluetooth backend and the scan and its lost check run. The
phone itself stays out of range. Then the main window is closed (it only
hides), leaving the lock item's window as the only one shown, or none with
a tray.

After SETTLE seconds the process is measured over WINDOW seconds:
  - its resident memory: VmRSS once the lock item is shown (before the
    login), at the start and at the end of the window, and the peak VmHWM;
  - its wakeups: the voluntary context switches of each of its threads per
    second, by thread name (a thread that sleeps and is woken switches once
    as it sleeps again); the involuntary ones (preempted while running, so
    they say more about the machine's load) are shown beside them.
The process is expected to wake for its two timers and the work they bring:
the configuration poll every 3 s (the timer and the reply on the main loop,
the request and the reply on the HTTP worker) and the Bluetooth scan's lost
check every 5 s (the main loop). The run fails when VmHWM is above the
memory goal, or when the process wakes more than WAKEUP_MARGIN times as
often as that in all: a timer left running (a countdown ticker, a blinking
cursor in a hidden window, a worker polling every second) goes past it. With
a tray it also fails when the icon is sent again while nothing changes.
"""
import argparse
import ctypes
import ctypes.util
import os
import sys
import tempfile
import time
import uuid

import dbus

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'programs'))
from corvane_end_to_end import (MOCK, SECRETS, Children, Failure, Output,  # noqa: E402
                                new_account, start_desktop_bus, start_service,
                                start_x_server, wait_until)
from corvane_window_login import Keyboard  # noqa: E402

RSS_GOAL_KB = 60 * 1024
NEAR_RSSI = -50  # well above the default unlock threshold
NEAR_READINGS = 10
HOSTS = {'window': 'the window standing in for a tray', 'tray': 'a StatusNotifierItem tray'}
# The timers of an idle process: (what, period in seconds, wakeups each
# firing brings in all threads).
TIMERS = (('configuration poll', 3.0, 4), ('lost check', 5.0, 1))
EXPECTED_WAKEUPS = sum(wakeups / period for _, period, wakeups in TIMERS)
# Room for a poll more or less in the window and a few stray wakeups, not
# for another timer: a worker that also woke after each second without work
# (2.2 a second in all, as the HTTP worker did) goes past it.
WAKEUP_MARGIN = 1.25
WAKEUP_BOUND = WAKEUP_MARGIN * EXPECTED_WAKEUPS


class XWindowAttributes(ctypes.Structure):
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int),
                ('height', ctypes.c_int), ('border_width', ctypes.c_int), ('depth', ctypes.c_int),
                ('visual', ctypes.c_void_p), ('root', ctypes.c_ulong), ('class_', ctypes.c_int),
                ('bit_gravity', ctypes.c_int), ('win_gravity', ctypes.c_int),
                ('backing_store', ctypes.c_int), ('backing_planes', ctypes.c_ulong),
                ('backing_pixel', ctypes.c_ulong), ('save_under', ctypes.c_int),
                ('colormap', ctypes.c_ulong), ('map_installed', ctypes.c_int),
                ('map_state', ctypes.c_int), ('all_event_masks', ctypes.c_long),
                ('your_event_mask', ctypes.c_long), ('do_not_propagate_mask', ctypes.c_long),
                ('override_redirect', ctypes.c_int), ('screen', ctypes.c_void_p)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong),
                ('message_type', ctypes.c_ulong), ('format', ctypes.c_int),
                ('data', ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [('xclient', XClientMessageEvent), ('pad', ctypes.c_long * 24)]


IS_VIEWABLE = 2
CLIENT_MESSAGE = 33


class Windows:
    """The X server's top-level windows, and closing one as a window
    manager's close button does (WM_DELETE_WINDOW)."""

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library('X11'))
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                           ctypes.POINTER(XWindowAttributes)]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(XEvent)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.display = x.XOpenDisplay(display.encode())
        if not self.display:
            raise Failure('cannot open the X display %s' % display)

    def shown(self):
        """The top-level windows that are mapped and viewable."""
        x = self.x
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        x.XQueryTree(self.display, x.XDefaultRootWindow(self.display), ctypes.byref(root),
                     ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count))
        windows = [children[i] for i in range(count.value)]
        if children:
            x.XFree(children)
        shown = []
        for window in windows:
            attributes = XWindowAttributes()
            if x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)) and \
                    attributes.map_state == IS_VIEWABLE:
                shown.append(window)
        return shown

    def close(self, window):
        x = self.x
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = x.XInternAtom(self.display, b'WM_PROTOCOLS', 0)
        event.xclient.format = 32
        event.xclient.data[0] = x.XInternAtom(self.display, b'WM_DELETE_WINDOW', 0)
        x.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        x.XSync(self.display, 0)


class TrayWatcher:
    """A desktop's StatusNotifierItem watcher on the session bus, enough for
    Qt to count a tray as there and register its item with it; and a count
    of the NewIcon signals the items send (a tray host repaints on each)."""
    NAME = 'org.kde.StatusNotifierWatcher'
    PATH = '/StatusNotifierWatcher'

    def __init__(self, children, bus_address):
        env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'DBUS_SESSION_BUS_ADDRESS': bus_address}
        children.start([sys.executable, '-m', 'dbusmock', self.NAME, self.PATH, self.NAME], env)
        self.bus = dbus.bus.BusConnection(bus_address)
        wait_until(lambda: self.bus.name_has_owner(self.NAME), 'the tray watcher on the bus')
        mock = dbus.Interface(self.bus.get_object(self.NAME, self.PATH), MOCK)
        mock.AddMethod(self.NAME, 'RegisterStatusNotifierItem', 's', '', '')
        mock.AddMethod(self.NAME, 'RegisterStatusNotifierHost', 's', '', '')
        mock.AddProperties(self.NAME, {
            'IsStatusNotifierHostRegistered': dbus.Boolean(True),
            'ProtocolVersion': dbus.Int32(0),
            'RegisteredStatusNotifierItems': dbus.Array([], signature='s')})
        self.mock = mock
        monitor = children.start(['dbus-monitor', '--address', bus_address,
                                  "type='signal',interface='org.kde.StatusNotifierItem',"
                                  "member='NewIcon'"], env, output=True)
        self.signals = Output('dbus-monitor', monitor.stdout)

    def registered(self):
        return self.mock.GetMethodCalls('RegisterStatusNotifierItem')

    def new_icons(self):
        return sum(1 for line in self.signals.text().splitlines() if 'member=NewIcon' in line)


class Sample:
    """One look at the process: its memory, and each thread's context
    switches so far (voluntary, involuntary) by thread id."""

    def __init__(self, pid):
        self.at = time.monotonic()
        status = read_status('/proc/%d/status' % pid)
        self.rss_kb = kilobytes(status['VmRSS'])
        self.hwm_kb = kilobytes(status['VmHWM'])
        self.threads = {}
        for tid in os.listdir('/proc/%d/task' % pid):
            try:
                task = read_status('/proc/%d/task/%s/status' % (pid, tid))
            except OSError:
                continue  # ended in between
            self.threads[int(tid)] = (task['Name'], int(task['voluntary_ctxt_switches']),
                                      int(task['nonvoluntary_ctxt_switches']))


def read_status(path):
    with open(path) as f:
        return dict(line.rstrip('\n').split(':\t', 1) for line in f if ':\t' in line)


def kilobytes(field):
    return int(field.split()[0])


def wakeups_by_thread(first, last):
    """(name, thread id, wakeups a second, preemptions a second) over the
    time between two samples, busiest first. A thread that started in
    between counts from zero."""
    seconds = last.at - first.at
    rows = []
    for tid, (name, voluntary, involuntary) in last.threads.items():
        _, voluntary_before, involuntary_before = first.threads.get(tid, (name, 0, 0))
        rows.append((name, tid, (voluntary - voluntary_before) / seconds,
                     (involuntary - involuntary_before) / seconds))
    return sorted(rows, key=lambda row: (-row[2], -row[3]))


def pair_phone(service, email, password, desktop_id):
    """A phone logs in and pairs with the desktop: (its service UUID, the
    shared secret)."""
    phone_uuid = str(uuid.uuid4()).upper()
    token = service.call('POST', '/mobile/login', {'email': email, 'password': password})['token']
    SECRETS.add('the phone token', token)
    paired = service.call('POST', '/mobile/register_device',
                          {'ble_peripheral_uuid': phone_uuid, 'platform': 'android',
                           'device_model': 'Bench', 'pair_with_mac_device_id': desktop_id},
                          token=token)
    for desktop in paired['desktops']:
        if desktop['id'] == desktop_id and desktop.get('shared_secret'):
            SECRETS.add('the shared secret', desktop['shared_secret'])
            return phone_uuid, desktop['shared_secret']
    raise Failure('pairing the phone with desktop %d gave no shared secret' % desktop_id)


class IdleCorvane:
    """corvane logged in and paired, with only the lock item shown on HOST,
    and the peers it runs against."""

    def __init__(self, arguments, children, work, host):
        display = start_x_server(children)
        bus_address, self.bluez, _ = start_desktop_bus(children)
        self.tray = TrayWatcher(children, bus_address) if host == 'tray' else None
        base_env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'LANG': 'C.UTF-8'}
        service = start_service(arguments, children, os.path.join(work, 'service.db'), base_env)
        _, email, password = new_account(service, 'Bench', 'idle')

        home, runtime = os.path.join(work, 'home'), os.path.join(work, 'runtime')
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        env = dict(base_env, HOME=home, XDG_CONFIG_HOME=os.path.join(work, 'config'),
                   XDG_RUNTIME_DIR=runtime, DISPLAY=display, CORVANE_SERVICE_URL=service.base,
                   DBUS_SYSTEM_BUS_ADDRESS=bus_address, DBUS_SESSION_BUS_ADDRESS=bus_address)
        self.process = children.start([arguments.corvane], env, output=True)
        self.output = Output('corvane', self.process.stdout)
        if self.tray:
            wait_until(self.tray.registered, 'the lock item registering with the tray')
        else:
            self.output.wait_for(r'QtLockTrayItem: no system tray', 'the lock item opening as a window')
        self.launched = Sample(self.process.pid)

        keyboard = Keyboard(display)
        main_window = wait_until(keyboard.focused_window, 'the main window taking the keyboard focus')
        keyboard.type(email + '\t' + password + '\n')
        desktop_id = int(self.output.wait_for(r'equipo registrado -- mac_device_id (\d+)',
                                              'logging in and registering the desktop').group(1))
        self.phone_uuid, self.secret = pair_phone(service, email, password, desktop_id)
        self.output.wait_for(r'nuevo teléfono objetivo -- ' + self.phone_uuid,
                             'the poll handing over the phone', timeout=30)

        windows = Windows(display)
        if main_window not in windows.shown():
            raise Failure('the main window is not shown after the login')
        windows.close(main_window)
        wait_until(lambda: main_window not in windows.shown(), 'the main window hiding when closed')
        shown = len(windows.shown())
        expected = 0 if self.tray else 1
        if shown != expected:
            raise Failure('%d windows shown with the main window closed, expected %d' %
                          (shown, expected))

    def icons_for_a_near_phone(self, readings):
        """The phone comes near and stays there for READINGS more readings;
        the icons the tray was sent meanwhile."""
        before = self.tray.new_icons()
        since = self.output.mark()
        rssi = NEAR_RSSI
        path = self.bluez.add_phone(self.phone_uuid, rssi, self.secret)
        self.output.wait_for(r'BLECentralService: proximidad -- near', 'the phone heard near',
                             since=since)
        for _ in range(readings):
            rssi = rssi - 1 if rssi % 2 else rssi + 1
            self.bluez.set_rssi(path, rssi)
            time.sleep(0.2)
        time.sleep(1)  # for the signals on their way
        return self.tray.new_icons() - before


def report(host, launched, first, last, settle):
    seconds = last.at - first.at
    print('== the lock item in %s' % HOSTS[host])
    print('memory: VmRSS %.1f MB at launch, %.1f MB at the start of the window, %.1f MB at its '
          'end; VmHWM %.1f MB (goal: at most %.0f MB)' %
          (launched.rss_kb / 1024, first.rss_kb / 1024, last.rss_kb / 1024, last.hwm_kb / 1024,
           RSS_GOAL_KB / 1024))
    rows = wakeups_by_thread(first, last)
    total = sum(row[2] for row in rows)
    print('wakeups over %.0f s, after %.0f s settling: %.2f a second in %d threads '
          '(bound: %.1f); preempted %.2f a second' %
          (seconds, settle, total, len(rows), WAKEUP_BOUND, sum(row[3] for row in rows)))
    for name, tid, woken, preempted in rows:
        if woken or preempted:
            print('  %-16s %7d  woken %5.2f/s  preempted %5.2f/s' % (name, tid, woken, preempted))
    asleep = sorted(row[0] for row in rows if not row[2] and not row[3])
    if asleep:
        print('  not woken: %s' % ', '.join(asleep))
    print('expected: %.2f a second from %s' % (EXPECTED_WAKEUPS, ', '.join(
        '%s every %.0f s (%d wakeup%s)' % (what, period, wakeups, 's' if wakeups > 1 else '')
        for what, period, wakeups in TIMERS)))
    failures = []
    if last.hwm_kb > RSS_GOAL_KB:
        failures.append('VmHWM %.1f MB is above %.0f MB' % (last.hwm_kb / 1024, RSS_GOAL_KB / 1024))
    if total > WAKEUP_BOUND:
        failures.append('%.2f wakeups a second is above %.1f' % (total, WAKEUP_BOUND))
    return failures


def measure(arguments, host):
    """One run on HOST with peers of its own; the goals it missed."""
    children = Children()
    with tempfile.TemporaryDirectory(prefix='corvane-idle-') as work:
        try:
            corvane = IdleCorvane(arguments, children, work, host)
            time.sleep(arguments.settle)
            first = Sample(corvane.process.pid)
            icons_before = corvane.tray.new_icons() if corvane.tray else 0
            time.sleep(arguments.window)
            last = Sample(corvane.process.pid)
            idle_icons = (corvane.tray.new_icons() if corvane.tray else 0) - icons_before
            if corvane.process.poll() is not None:
                raise Failure('corvane ended while measured\n' + corvane.output.tail())
            near_icons = corvane.icons_for_a_near_phone(NEAR_READINGS) if corvane.tray else 0
        finally:
            children.stop_all()
    failures = report(host, corvane.launched, first, last, arguments.settle)
    if corvane.tray:
        print('tray icons sent: %d in the window (goal: 0, nothing changed); %d as the phone came '
              'near and sent %d more readings (goal: 1)' % (idle_icons, near_icons, NEAR_READINGS))
        if idle_icons:
            failures.append('the tray icon was sent %d times while nothing changed' % idle_icons)
        if near_icons != 1:
            failures.append('the tray icon was sent %d times for one change' % near_icons)
    printed = SECRETS.found(corvane.output.text())
    if printed:
        failures.append('corvane printed %s' % ', '.join(printed))
    return ['%s: %s' % (host, failure) for failure in failures]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--corvane', required=True)
    parser.add_argument('--service', required=True)
    parser.add_argument('--host', choices=sorted(HOSTS) + ['both'], default='both',
                        help='where the lock item lives (default: a run on each)')
    parser.add_argument('--settle', type=float, default=10.0, help='seconds before measuring')
    parser.add_argument('--window', type=float, default=60.0, help='seconds measured')
    arguments = parser.parse_args()
    hosts = sorted(HOSTS, reverse=True) if arguments.host == 'both' else [arguments.host]
    try:
        failures = [failure for host in hosts for failure in measure(arguments, host)]
        if failures:
            raise Failure('; '.join(failures))
    except (Failure, dbus.exceptions.DBusException, OSError) as failure:
        print('FAIL: ' + SECRETS.redact(str(failure)), file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
