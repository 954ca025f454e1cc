"""The paired phone's GATT side on python3-dbusmock's BlueZ: a connection that
resolves the phone's services, the service the phone advertises holding the
code characteristic, and the code the phone notifies once subscribed.

The code is computed here, from the pair's shared secret, apart from the C++
verifier: the first 8 bytes of HMAC-SHA256, keyed with the secret's bytes,
over the number of whole 30-second steps since 1970 as an 8-byte big-endian
signed integer. The mock process loads this same file to compute it at the
moment of the subscription, as a phone does.
"""
import hashlib
import hmac
import os
import time

import dbus

MOCK = 'org.freedesktop.DBus.Mock'
OM = 'org.freedesktop.DBus.ObjectManager'
DEVICE = 'org.bluez.Device1'
SERVICE_IFACE = 'org.bluez.GattService1'
CHAR_IFACE = 'org.bluez.GattCharacteristic1'
CODE_UUID = '6e400003-b5a3-f393-e0a9-e50e24dcca9e'
STEP_SECONDS = 30
CODE_BYTES = 8

# Device1.Connect and Disconnect as bluetoothd answers them for a LE phone:
# the services count as resolved once connected (the template's own Connect
# never resolves them).
CONNECT = '''
self.connected = True
self.props['org.bluez.Device1']['Connected'] = dbus.Boolean(True, variant_level=1)
self.props['org.bluez.Device1']['ServicesResolved'] = dbus.Boolean(True, variant_level=1)
self.EmitSignal('org.freedesktop.DBus.Properties', 'PropertiesChanged', 'sa{sv}as', [
    'org.bluez.Device1',
    {'Connected': dbus.Boolean(True, variant_level=1),
     'ServicesResolved': dbus.Boolean(True, variant_level=1)}, []])
'''

DISCONNECT = CONNECT.replace('True', 'False')

# Runs inside the mock: the phone's code, computed when the subscription
# arrives, sent as one value notification.
START_NOTIFY = '''
import importlib.util, sys
sys.dont_write_bytecode = True
spec = importlib.util.spec_from_file_location('phone_gatt', %(module)r)
phone = importlib.util.module_from_spec(spec)
spec.loader.exec_module(phone)
code = phone.rotating_code(%(secret)r, phone.time_step() + %(steps)d)
if %(garbled)r:
    code = bytes(b ^ 0xFF for b in code)
self.props['org.bluez.GattCharacteristic1']['Notifying'] = dbus.Boolean(True, variant_level=1)
self.EmitSignal('org.freedesktop.DBus.Properties', 'PropertiesChanged', 'sa{sv}as', [
    'org.bluez.GattCharacteristic1',
    {'Value': dbus.Array([dbus.Byte(b) for b in code], signature='y', variant_level=1)}, []])
'''


def time_step(now=None):
    """Whole 30-second steps since 1970 at NOW (default: this moment)."""
    return int(time.time() if now is None else now) // STEP_SECONDS


def rotating_code(secret_hex, step):
    """The code a phone holding SECRET_HEX shows during time step STEP."""
    message = int(step).to_bytes(8, 'big', signed=True)
    return hmac.new(bytes.fromhex(secret_hex), message, hashlib.sha256).digest()[:CODE_BYTES]


def service_path(device_path):
    return device_path + '/service0010'


def code_path(device_path):
    return service_path(device_path) + '/char0011'


def mock(bus, path):
    return dbus.Interface(bus.get_object('org.bluez', path), MOCK)


def announce(bus, path, interface, properties):
    mock(bus, '/').EmitSignal(OM, 'InterfacesAdded', 'oa{sa{sv}}', [
        dbus.ObjectPath(path),
        dbus.Dictionary({interface: dbus.Dictionary(properties, signature='sv')}, signature='sa{sv}')])


def resolve_on_connect(bus, device_path):
    """Makes the device's Connect resolve its services, for a device object
    made by the template's AddDevice."""
    device = mock(bus, device_path)
    device.AddMethod(DEVICE, 'Connect', '', '', CONNECT)
    device.AddMethod(DEVICE, 'Disconnect', '', '', DISCONNECT)


def add_code_service(bus, device_path, service_uuid):
    """The phone's GATT service SERVICE_UUID with the code characteristic in it;
    the characteristic sends nothing until set_code says what."""
    service = service_path(device_path)
    service_props = {
        'UUID': dbus.String(service_uuid.lower()),
        'Device': dbus.ObjectPath(device_path),
        'Primary': dbus.Boolean(True),
    }
    mock(bus, '/').AddObject(service, SERVICE_IFACE, service_props, [])
    announce(bus, service, SERVICE_IFACE, service_props)
    characteristic = code_path(device_path)
    char_props = {
        'UUID': dbus.String(CODE_UUID),
        'Service': dbus.ObjectPath(service),
        'Flags': dbus.Array(['notify'], signature='s'),
        'Notifying': dbus.Boolean(False),
        'Value': dbus.Array([], signature='y'),
    }
    mock(bus, '/').AddObject(characteristic, CHAR_IFACE, char_props, [
        ('StopNotify', '', '', ''),
        ('ReadValue', 'a{sv}', 'ay', 'ret = dbus.Array([], signature="y")'),
    ])
    announce(bus, characteristic, CHAR_IFACE, char_props)
    return characteristic


def set_code(bus, device_path, secret_hex, steps=0, garbled=False):
    """From now on a subscription gets the code of SECRET_HEX for the time step
    STEPS away from the current one, with every bit flipped when GARBLED."""
    mock(bus, code_path(device_path)).AddMethod(CHAR_IFACE, 'StartNotify', '', '', START_NOTIFY % {
        'module': os.path.abspath(__file__), 'secret': secret_hex, 'steps': int(steps), 'garbled': bool(garbled)})


def calls(bus, device_path, method):
    """The code characteristic's calls of METHOD (StartNotify, StopNotify, ReadValue)."""
    return [float(stamp) for stamp, _ in mock(bus, code_path(device_path)).GetMethodCalls(method)]
