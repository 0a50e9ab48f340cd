#!/usr/bin/python3
"""A notification server for the tests: owns org.freedesktop.Notifications on
the session bus, appends each notice to the file named on the command line as
one JSON line and prints "ready" once the name is owned; without a file it
only answers. The test bus also starts it on demand, so that a notice never
reaches the machine's own notification service. Needs Debian's python3-dbus
and python3-gi."""
import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"


class Recorder(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.path = path
        self.count = 0

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.count += 1
        if not self.path:
            return dbus.UInt32(self.count)
        with open(self.path, "a", encoding="utf-8") as out:
            out.write(json.dumps({"app": str(app), "summary": str(summary), "body": str(body)},
                                 ensure_ascii=False) + "\n")
        return dbus.UInt32(self.count)

    @dbus.service.method(NAME, out_signature="ssss")
    def GetServerInformation(self):
        return ("recorder", "vandrel-tests", "1", "1.2")


def main():
    DBusGMainLoop(set_as_default=True)
    # Started by the bus, it answers on the bus that started it.
    bus = dbus.StarterBus() if os.environ.get("DBUS_STARTER_ADDRESS") else dbus.SessionBus()
    bus.set_exit_on_disconnect(True)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    recorder = Recorder(bus, sys.argv[1] if len(sys.argv) > 1 else None)
    if recorder.path:
        print("ready", flush=True)
    GLib.MainLoop().run()
    del name, recorder


if __name__ == "__main__":
    main()
