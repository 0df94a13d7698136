#pragma once

#include <functional>
#include <memory>

class Clock;
class Connection;
class Desktop;
class FileService;
class NetworkReachability;
class PasswordStore;
class Messages;
class ProgramStarter;
class SettingsStore;

// What the windows and their transfer need of the system, passed in by whoever starts them:
// the program passes the real ones (SystemServices), tests and benchmarks their own. Each must
// outlive the windows it is given to.
struct Services
{
    FileService &files;
    Clock &clock;
    Connection &connection;
    Messages &messages;
    Desktop &desktop;
    SettingsStore &settings;
    ProgramStarter &programs;
    // Whether the desktop says the network is up; none: only the retry timer counts.
    NetworkReachability *reachability = nullptr;
    // The desktop's password store for sign-ins the user asks to remember; none: nothing is.
    PasswordStore *passwords = nullptr;
    // Makes each connection a download adds beside `connection`, set up as that one is; none:
    // every download uses one connection.
    std::function<std::unique_ptr<Connection>()> moreConnections;
};
