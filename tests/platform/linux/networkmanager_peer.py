#!/usr/bin/python3
"""Drives the dbusmock networkmanager template for the Wi-Fi backend tests.

Runs on the private system bus named by DBUS_SYSTEM_BUS_ADDRESS.
  wait                    wait until NetworkManager is on the bus
  setup                   Wi-Fi devices wlan0 and wlan1, Ethernet device eth0, and
                          the manager's PrimaryConnection (the template lacks it)
  join SSID [--device D] [--secondary] [--activating]
                          D (wlan0) joins SSID, leaving its network first; the new
                          connection becomes primary unless --secondary
  wired                   eth0 is connected and becomes primary
  leave [--device D]      D leaves its network; a wired connection left over
                          becomes primary
  ssid HEX                the access point of wlan0's network is renamed to the
                          raw bytes HEX
  spoof SSID --pid P      from a process that is not NetworkManager, sends each
                          connection of process P a signal renaming wlan0's
                          access point to SSID and one saying NetworkManager left
  radio on|off [--hardware]
                          Wi-Fi switched in software (or by the hardware switch)
"""
import argparse
import sys
import time
import uuid

import dbus
import dbus.lowlevel

NM = 'org.freedesktop.NetworkManager'
MOCK = 'org.freedesktop.DBus.Mock'
MAIN = '/org/freedesktop'
MANAGER = '/org/freedesktop/NetworkManager'
SETTINGS = '/org/freedesktop/NetworkManager/Settings'
DEVICES = '/org/freedesktop/NetworkManager/Devices/'
ACTIVE = 'org.freedesktop.NetworkManager.Connection.Active'
ACCESS_POINT = 'org.freedesktop.NetworkManager.AccessPoint'
DISCONNECTED = 30
ACTIVATING, ACTIVATED = 1, 2
KEY_MGMT_PSK = 0x100


def bus():
    return dbus.SystemBus()


def mock(path=MAIN):
    return dbus.Interface(bus().get_object(NM, path), MOCK)


def properties(path):
    return dbus.Interface(bus().get_object(NM, path), dbus.PROPERTIES_IFACE)


def set_primary(path):
    mock().SetProperty(MANAGER, NM, 'PrimaryConnection', dbus.ObjectPath(path, variant_level=1))


def active_connections(kind):
    found = []
    for path in properties(MANAGER).Get(NM, 'ActiveConnections'):
        props = properties(path)
        if props.Get(ACTIVE, 'Type') == kind:
            found.append((path, [str(d) for d in props.Get(ACTIVE, 'Devices')]))
    return found


def leave(device):
    primary = str(properties(MANAGER).Get(NM, 'PrimaryConnection'))
    for path, devices in active_connections('802-11-wireless'):
        if device in devices:
            mock().RemoveActiveConnection(device, path)
            if primary == str(path):
                wired = active_connections('802-3-ethernet')
                set_primary(wired[0][0] if wired else '/')


def join(ssid, device, primary, state):
    leave(device)
    name = uuid.uuid4().hex[:8]
    ap = mock().AddAccessPoint(device, 'ap_' + name, ssid, '00:11:22:33:44:55', 2, 2412, 54000,
                               80, KEY_MGMT_PSK)
    connection = mock().AddWiFiConnection(device, 'wifi_' + name, ssid, 'wpa-psk')
    active = mock().AddActiveConnection([device], connection, ap, 'wifi_' + name,
                                        dbus.UInt32(state))
    if primary:
        set_primary(active)


def wired():
    settings = dbus.Interface(bus().get_object(NM, SETTINGS),
                              'org.freedesktop.NetworkManager.Settings')
    connection = settings.AddConnection(dbus.Dictionary({
        'connection': dbus.Dictionary({'type': '802-3-ethernet', 'id': 'Wired'}, signature='sv'),
    }, signature='sa{sv}'))
    active = mock().AddActiveConnection([DEVICES + 'eth0'], connection, '/', 'wired',
                                        dbus.UInt32(ACTIVATED))
    set_primary(active)


def wlan0_access_point():
    return str(properties(active_connections('802-11-wireless')[0][0]).Get(ACTIVE,
                                                                         'SpecificObject'))


def spoof(ssid, pid):
    connection = bus()
    owner = connection.get_name_owner(NM)
    daemon = dbus.Interface(connection.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus'),
                            'org.freedesktop.DBus')
    renamed = dbus.Dictionary({'Ssid': dbus.ByteArray(ssid.encode(), variant_level=1)},
                              signature='sv')
    for name in daemon.ListNames():
        if not name.startswith(':') or daemon.GetConnectionUnixProcessID(name) != pid:
            continue
        message = dbus.lowlevel.SignalMessage(wlan0_access_point(), dbus.PROPERTIES_IFACE,
                                              'PropertiesChanged')
        message.set_destination(name)
        message.append(ACCESS_POINT, renamed, dbus.Array([], signature='s'), signature='sa{sv}as')
        connection.send_message(message)
        message = dbus.lowlevel.SignalMessage('/org/freedesktop/DBus', 'org.freedesktop.DBus',
                                              'NameOwnerChanged')
        message.set_destination(name)
        message.append(NM, owner, '', signature='sss')
        connection.send_message(message)
    connection.flush()


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument('command')
    parser.add_argument('value', nargs='?')
    parser.add_argument('--device', default='wlan0')
    parser.add_argument('--secondary', action='store_true')
    parser.add_argument('--activating', action='store_true')
    parser.add_argument('--hardware', action='store_true')
    parser.add_argument('--pid', type=int)
    args = parser.parse_args(argv)
    device = DEVICES + args.device
    if args.command == 'wait':
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                if bus().name_has_owner(NM):
                    properties(MANAGER).Get(NM, 'Devices')
                    return 0
            except dbus.exceptions.DBusException:
                pass
            time.sleep(0.05)
        return 1
    if args.command == 'setup':
        mock(MANAGER).AddProperty(NM, 'PrimaryConnection', dbus.ObjectPath('/'))
        mock().AddWiFiDevice('wlan0', 'wlan0', DISCONNECTED)
        mock().AddWiFiDevice('wlan1', 'wlan1', DISCONNECTED)
        mock().AddEthernetDevice('eth0', 'eth0', DISCONNECTED)
        return 0
    if args.command == 'join':
        join(args.value, device, not args.secondary, ACTIVATING if args.activating else ACTIVATED)
        return 0
    if args.command == 'wired':
        wired()
        return 0
    if args.command == 'leave':
        leave(device)
        return 0
    if args.command == 'spoof':
        spoof(args.value, args.pid)
        return 0
    if args.command == 'ssid':
        properties(wlan0_access_point()).Set(ACCESS_POINT, 'Ssid',
                             dbus.ByteArray(bytes.fromhex(args.value), variant_level=1))
        return 0
    if args.command == 'radio':
        name = 'WirelessHardwareEnabled' if args.hardware else 'WirelessEnabled'
        mock().SetProperty(MANAGER, NM, name, dbus.Boolean(args.value == 'on', variant_level=1))
        return 0
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
