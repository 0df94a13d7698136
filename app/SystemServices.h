#pragma once

#include "app/Services.h"
#include "platform/Clock.h"
#include "platform/FileService.h"
#include "platform/HeapTuning.h"
#include "platform/NetworkReachability.h"
#include "platform/ProgramStarter.h"
#include "platform/SettingsStore.h"
#include "platform/Winsock.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/DesktopPasswords.h"
#include "platform/gui/Messages.h"

// The real services: the disk, the monotonic clock, a TCP connection, message boxes, the
// desktop, the settings store and programs started for real.
class SystemServices
{
public:
    SystemServices()
    {
        HeapTuning::keepLargeBlocksInHeap();
        reachability.followDesktop();
    }

    Services services()
    {
        return {files, clock, connection, messages, desktop, settings, programs, &reachability, &passwords,
                [this] { return std::unique_ptr<Connection>(connection.alike()); }};
    }

    FileService files;
    Clock clock;
    Winsock connection;
    Messages messages;
    Desktop desktop;
    SettingsStore settings;
    ProgramStarter programs;
    NetworkReachability reachability;
    DesktopPasswords passwords;
};
