#!/usr/bin/python3
"""A file manager for the tests' session bus: owns org.freedesktop.FileManager1
and answers every request without showing anything, so that a reveal in a test
never opens the machine's own file manager. Needs Debian's python3-dbus and
python3-gi."""
import os

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.FileManager1"


class FileManager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/FileManager1")

    @dbus.service.method(NAME, in_signature="ass")
    def ShowItems(self, uris, startup_id):
        pass

    @dbus.service.method(NAME, in_signature="ass")
    def ShowFolders(self, uris, startup_id):
        pass

    @dbus.service.method(NAME, in_signature="ass")
    def ShowItemProperties(self, uris, startup_id):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.StarterBus() if os.environ.get("DBUS_STARTER_ADDRESS") else dbus.SessionBus()
    bus.set_exit_on_disconnect(True)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    manager = FileManager(bus)
    GLib.MainLoop().run()
    del name, manager


if __name__ == "__main__":
    main()
