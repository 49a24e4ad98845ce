// Stands in for GTK 2 in a host's process: the one symbol by which GTK 3
// (and the plug-in) tell that GTK 2 is there.
extern "C" __attribute__((visibility("default"))) unsigned long gtk_progress_get_type()
{
    return 0;
}
