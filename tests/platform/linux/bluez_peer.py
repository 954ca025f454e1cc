#!/usr/bin/python3
"""Drives the dbusmock bluez5 template as the phone for the BlueZ backend test.

Runs on the private system bus named by DBUS_SYSTEM_BUS_ADDRESS.
  wait                      wait until org.bluez is on the bus
  setup SERVICE SECRET      adapter hci0 and a phone advertising SERVICE, with a
                            GATT service SERVICE holding the code characteristic
  rssi VALUE                the phone is heard with RSSI VALUE
  heard-again PROPERTY N    the phone is heard with its RSSI unchanged, so only
                            PROPERTY (ServiceData, ManufacturerData) changes, to N
  forget                    BlueZ drops the phone's device object, unheard too long
  return SERVICE RSSI       the phone is heard again after that: a new device
                            object advertising SERVICE, heard with RSSI
  code right|wrong SECRET   what the phone notifies once subscribed
  filter                    print the discovery filter BlueZ received, as JSON
  forge KIND PID            from a connection of its own, send straight to each
                            connection of process PID what only bluetoothd or the
                            bus may say: rssi (the phone heard at -40), removed
                            (the phone's device object gone) or owner (org.bluez
                            left the bus)
The phone's GATT side and its code come from phone_gatt.py.
"""
import json
import sys
import time

import dbus
import dbus.lowlevel

sys.dont_write_bytecode = True  # nothing written into the source tree
import phone_gatt  # noqa: E402
from impostor import send_to_process  # noqa: E402
from phone_gatt import CONNECT, DEVICE, DISCONNECT, MOCK, OM  # noqa: E402

ADDRESS = 'AA:BB:CC:DD:EE:01'
ADAPTER_PATH = '/org/bluez/hci0'
DEVICE_PATH = '/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01'

def bus():
    return dbus.SystemBus()


def mock(path):
    return dbus.Interface(bus().get_object('org.bluez', path), MOCK)


def add_phone(service_uuid, rssi):
    """The phone's device object as BlueZ creates it on hearing an advertisement."""
    properties = {
        'Address': dbus.String(ADDRESS),
        'AddressType': dbus.String('random'),
        'Name': dbus.String('Phone'),
        'Alias': dbus.String('Phone'),
        'Adapter': dbus.ObjectPath(ADAPTER_PATH),
        'Paired': dbus.Boolean(False),
        'Connected': dbus.Boolean(False),
        'ServicesResolved': dbus.Boolean(False),
        'UUIDs': dbus.Array([service_uuid], signature='s'),
        'RSSI': dbus.Int16(rssi),
        'TxPower': dbus.Int16(0),
        'ManufacturerData': dbus.Dictionary({}, signature='qv'),
        'ServiceData': dbus.Dictionary({}, signature='sv'),
    }
    mock('/').AddObject(DEVICE_PATH, DEVICE, properties, [
        ('Connect', '', '', CONNECT),
        ('Disconnect', '', '', DISCONNECT),
    ])
    phone_gatt.announce(bus(), DEVICE_PATH, DEVICE, properties)


def advertised_data(prop, value):
    payload = dbus.Array([dbus.Byte(value & 0xFF)], signature='y', variant_level=1)
    if prop == 'ManufacturerData':
        return dbus.Dictionary({dbus.UInt16(0xFFFF): payload}, signature='qv', variant_level=1)
    return dbus.Dictionary({'0000feaa-0000-1000-8000-00805f9b34fb': payload}, signature='sv',
                           variant_level=1)


def set_code(secret, wrong):
    phone_gatt.set_code(bus(), DEVICE_PATH, secret, garbled=wrong)


def forged(kind):
    """The signal `kind` as an impostor would send it."""
    if kind == 'rssi':
        message = dbus.lowlevel.SignalMessage(DEVICE_PATH, dbus.PROPERTIES_IFACE,
                                              'PropertiesChanged')
        message.append(DEVICE, dbus.Dictionary({'RSSI': dbus.Int16(-40, variant_level=1)},
                                               signature='sv'),
                       dbus.Array([], signature='s'), signature='sa{sv}as')
    elif kind == 'removed':
        message = dbus.lowlevel.SignalMessage('/', OM, 'InterfacesRemoved')
        message.append(dbus.ObjectPath(DEVICE_PATH), dbus.Array([DEVICE], signature='s'),
                       signature='oas')
    elif kind == 'owner':
        message = dbus.lowlevel.SignalMessage('/org/freedesktop/DBus', 'org.freedesktop.DBus',
                                              'NameOwnerChanged')
        message.append('org.bluez', bus().get_name_owner('org.bluez'), '', signature='sss')
    else:
        raise ValueError(kind)
    return message


def main(args):
    command = args[0]
    if command == 'wait':
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                if bus().name_has_owner('org.bluez'):
                    return 0
            except dbus.exceptions.DBusException:
                pass
            time.sleep(0.05)
        return 1
    if command == 'setup':
        service_uuid, secret = args[1].lower(), args[2]
        bluez = dbus.Interface(bus().get_object('org.bluez', '/'), 'org.bluez.Mock')
        bluez.AddAdapter('hci0', 'corvane-test')
        add_phone(service_uuid, -79)
        phone_gatt.add_code_service(bus(), DEVICE_PATH, service_uuid)
        set_code(secret, False)
        return 0
    if command == 'rssi':
        mock(DEVICE_PATH).UpdateProperties(DEVICE, {'RSSI': dbus.Int16(int(args[1]))})
        return 0
    if command == 'heard-again':
        # Sent by hand: the mock's UpdateProperties cannot wrap a dictionary.
        mock(DEVICE_PATH).EmitSignal(dbus.PROPERTIES_IFACE, 'PropertiesChanged', 'sa{sv}as', [
            DEVICE, dbus.Dictionary({args[1]: advertised_data(args[1], int(args[2]))}, signature='sv'),
            dbus.Array([], signature='s')])
        return 0
    if command == 'forget':
        dbus.Interface(bus().get_object('org.bluez', ADAPTER_PATH),
                       'org.bluez.Adapter1').RemoveDevice(dbus.ObjectPath(DEVICE_PATH))
        return 0
    if command == 'return':
        add_phone(args[1].lower(), int(args[2]))
        return 0
    if command == 'code':
        set_code(args[2], args[1] == 'wrong')
        return 0
    if command == 'forge':
        # A connection of its own: the impostor is not the mock.
        impostor = dbus.SystemBus(private=True)
        return 0 if send_to_process(impostor, lambda: forged(args[1]), int(args[2])) else 1
    if command == 'filter':
        props = dbus.Interface(bus().get_object('org.bluez', '/org/bluez/hci0'),
                               dbus.PROPERTIES_IFACE)
        try:
            found = props.Get('org.bluez.Adapter1', 'DiscoveryFilter')
        except dbus.exceptions.DBusException:
            found = {}
        discovering = bool(props.Get('org.bluez.Adapter1', 'Discovering'))
        print(json.dumps({
            'filter': {str(k): (bool(v) if isinstance(v, dbus.Boolean) else
                                [str(x) for x in v] if isinstance(v, dbus.Array) else str(v))
                       for k, v in found.items()},
            'discovering': discovering,
        }, sort_keys=True))
        return 0
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
