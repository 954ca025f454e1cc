#!/usr/bin/python3
"""Drives python3-dbusmock's logind and screensaver mocks as the desktop.

Runs on the private buses named by DBUS_SYSTEM_BUS_ADDRESS and
DBUS_SESSION_BUS_ADDRESS.
  wait system|session NAME     wait until NAME is on that bus
  session ID UID [PID] [locked]
                               a logind session ID of user UID whose locker
                               sets LockedHint on Lock and Unlock; GetSessionByPID
                               answers it for PID (and fails for every other
                               pid); announced with SessionNew
  hint ID true|false           the desktop's locker changes LockedHint
  display UID ID               the user's display session becomes ID
  refuse ID NAME MESSAGE       the session's Lock fails with this D-Bus error
  calls ID METHOD              print how often the session's METHOD was called
  saver-setup NAME PATH        GetActive and SetActive on a bare mock of NAME
  saver NAME PATH true|false   the screensaver NAME at PATH changes, signalling
                               ActiveChanged
  forge hint ID PID            from a connection of its own, send straight to each
                               connection of process PID on the system bus a
                               PropertiesChanged of session ID's LockedHint to false
  forge saver NAME PATH PID    the same on the session bus: NAME's ActiveChanged
                               at PATH to false
"""
import sys
import time

import dbus
import dbus.lowlevel

from impostor import send_to_process

MOCK = 'org.freedesktop.DBus.Mock'
LOGIND = 'org.freedesktop.login1'
MANAGER_PATH = '/org/freedesktop/login1'
MANAGER = 'org.freedesktop.login1.Manager'
SESSION = 'org.freedesktop.login1.Session'
USER = 'org.freedesktop.login1.User'

# A locker that honours logind's requests and keeps LockedHint up to date.
LOCKER = '''
self.EmitSignal("", "%(signal)s", "", [])
self.UpdateProperties("", {"LockedHint": dbus.Boolean(%(locked)s)})
'''

BY_PID = '''
if args[0] != %(pid)d:
    raise dbus.exceptions.DBusException(
        "PID %%d does not belong to any known session" %% args[0],
        name="org.freedesktop.login1.NoSessionForPID")
ret = dbus.ObjectPath(%(path)r)
'''

REFUSE = '''
raise dbus.exceptions.DBusException(%(message)r, name=%(name)r)
'''


def system_mock(path):
    return dbus.Interface(dbus.SystemBus().get_object(LOGIND, path), MOCK)


def session_path(session_id):
    return MANAGER_PATH + '/session/' + session_id


def truth(text):
    return text == 'true'


def wait(bus, name):
    deadline = time.time() + 10
    while time.time() < deadline:
        try:
            if bus.name_has_owner(name):
                return 0
        except dbus.exceptions.DBusException:
            pass
        time.sleep(0.05)
    return 1


def add_session(session_id, uid, pid, locked):
    path = system_mock(MANAGER_PATH).AddSession(session_id, 'seat0', dbus.UInt32(uid), 'user', True)
    session = system_mock(path)
    if locked:
        session.UpdateProperties(SESSION, {'LockedHint': dbus.Boolean(True)})
    session.AddMethod(SESSION, 'Lock', '', '', LOCKER % {'signal': 'Lock', 'locked': True})
    session.AddMethod(SESSION, 'Unlock', '', '', LOCKER % {'signal': 'Unlock', 'locked': False})
    if pid is not None:
        system_mock(MANAGER_PATH).AddMethod(MANAGER, 'GetSessionByPID', 'u', 'o',
                                            BY_PID % {'pid': pid, 'path': path})
    system_mock(MANAGER_PATH).EmitSignal(MANAGER, 'SessionNew', 'so',
                                         [session_id, dbus.ObjectPath(path)])


def main(args):
    command = args[0]
    if command == 'wait':
        return wait(dbus.SystemBus() if args[1] == 'system' else dbus.SessionBus(), args[2])
    if command == 'session':
        rest = args[3:]
        locked = 'locked' in rest
        pids = [int(a) for a in rest if a != 'locked']
        add_session(args[1], int(args[2]), pids[0] if pids else None, locked)
        return 0
    if command == 'hint':
        system_mock(session_path(args[1])).UpdateProperties(
            SESSION, {'LockedHint': dbus.Boolean(truth(args[2]))})
        return 0
    if command == 'display':
        # The template's GetUser adds its uint argument to a string and fails.
        system_mock(MANAGER_PATH).AddMethod(
            MANAGER, 'GetUser', 'u', 'o',
            'ret = dbus.ObjectPath("/org/freedesktop/login1/user/%d" % args[0])')
        # UpdateProperties cannot carry a struct; Set can.
        user = dbus.Interface(dbus.SystemBus().get_object(LOGIND, MANAGER_PATH + '/user/' + args[1]),
                              dbus.PROPERTIES_IFACE)
        user.Set(USER, 'Display', dbus.Struct((args[2], dbus.ObjectPath(session_path(args[2]))),
                                              variant_level=1))
        return 0
    if command == 'refuse':
        system_mock(session_path(args[1])).AddMethod(
            SESSION, 'Lock', '', '', REFUSE % {'name': args[2], 'message': args[3]})
        return 0
    if command == 'calls':
        print(len(system_mock(session_path(args[1])).GetMethodCalls(args[2])))
        return 0
    if command == 'saver-setup':
        saver = dbus.Interface(dbus.SessionBus().get_object(args[1], args[2]), MOCK)
        saver.AddMethod(args[1], 'GetActive', '', 'b', 'ret = getattr(self, "is_active", False)')
        saver.AddMethod(args[1], 'SetActive', 'b', '',
                        'self.is_active = args[0]; '
                        'self.EmitSignal("", "ActiveChanged", "b", [self.is_active])')
        return 0
    if command == 'forge' and args[1] == 'hint':
        def message():
            forged = dbus.lowlevel.SignalMessage(session_path(args[2]), dbus.PROPERTIES_IFACE,
                                                 'PropertiesChanged')
            forged.append(SESSION, {'LockedHint': dbus.Boolean(False, variant_level=1)},
                          dbus.Array([], signature='s'), signature='sa{sv}as')
            return forged
        return 0 if send_to_process(dbus.SystemBus(), message, int(args[3])) else 1
    if command == 'forge' and args[1] == 'saver':
        def message():
            forged = dbus.lowlevel.SignalMessage(args[3], args[2], 'ActiveChanged')
            forged.append(False, signature='b')
            return forged
        return 0 if send_to_process(dbus.SessionBus(), message, int(args[4])) else 1
    if command == 'saver':
        saver = dbus.Interface(dbus.SessionBus().get_object(args[1], args[2]), args[1])
        saver.SetActive(dbus.Boolean(truth(args[3])))
        return 0
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
