# A GTK 3 program that prints its icon theme and event-sound switch once at
# start and again at each change notification of either, one line each:
# "icons=<name> sounds=<0|1>". It ends after a minute or on SIGTERM.
import signal
import gi

gi.require_version('Gtk', '3.0')
from gi.repository import GLib, Gtk

settings = Gtk.Settings.get_default()


def dump(*_args):
    print('icons=%s sounds=%d' % (settings.get_property('gtk-icon-theme-name'),
                                  settings.get_property('gtk-enable-event-sounds')), flush=True)


dump()
settings.connect('notify::gtk-icon-theme-name', dump)
settings.connect('notify::gtk-enable-event-sounds', dump)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, Gtk.main_quit)
GLib.timeout_add_seconds(60, Gtk.main_quit)
Gtk.main()
