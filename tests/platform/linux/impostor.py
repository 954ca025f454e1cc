"""Sends what only a system service or the bus daemon may say, as any other
process on the bus can: straight to a connection, past the match rules'
sender."""
import dbus


def send_to_process(bus, make_message, pid):
    """Sends make_message() from `bus` to each connection of process `pid`;
    whether there was any."""
    daemon = dbus.Interface(bus.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus'),
                            'org.freedesktop.DBus')
    sent = 0
    for name in daemon.ListNames():
        if name.startswith(':') and daemon.GetConnectionUnixProcessID(name) == pid:
            message = make_message()
            message.set_destination(name)
            bus.send_message(message)
            sent += 1
    bus.flush()
    return sent > 0
