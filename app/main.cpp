// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"
#include "app/SessionFolders.h"
#include "app/Translations.h"

int main(int argc, char** argv) {
    // Before GLib, GTK or WebKit reads the runtime and cache folders.
    const zelk::SessionFolders sessionFolders;
    zelk::Translations::setUp();
    zelk::Application application;
    return application.run(argc, argv);
}
