/*
 * Holds one claim per name and user through a non-blocking flock, and asks the user when another
 * process has it. The open descriptor in lockFd carries the claim from ClaimSingleInstance to
 * ReleaseSingleInstance. The system drops the lock when the process ends, so a leftover file
 * blocks nobody.
 */
#include "main/SingleInstance.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/MessagePresenter.h"
#include "platform/RuntimePlaces.h"

namespace {

int lockFd = -1;

void Tell(const char* format, const char* name, unsigned style)
{
    char text[512];
    std::snprintf(text, sizeof text, format, name);
    PresentMessage(text, name, style);
}

}  // namespace

std::string SingleInstanceLockPath(const char* name)
{
    // The shared temporary folder holds every user's files: the user id keeps them apart.
    std::string file = name;
    if (!RuntimeFolderIsPrivate())
        file += "-" + std::to_string(getuid());
    return RuntimeFolder() + "/" + file + ".lock";
}

bool ClaimSingleInstance(const char* name, bool defaultYes)
{
    // A lock still held through an earlier descriptor would clash with the new one, even within
    // this process.
    ReleaseSingleInstance();
    std::string path = SingleInstanceLockPath(name);
    // O_CLOEXEC keeps started programs from inheriting the descriptor and with it the lock.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd = fd;
        return true;
    }
    if (fd >= 0 && errno == EWOULDBLOCK) {
        char text[512];
        std::snprintf(text, sizeof text, "An instance of %s is already running. Do you wish to start another one?",
                      name);
        unsigned style = MB_YESNO | MB_ICONQUESTION | (defaultYes ? MB_DEFBUTTON1 : MB_DEFBUTTON2);
        if (PresentMessage(text, name, style) != IDNO) {
            // Kept without the lock, just so that ReleaseSingleInstance closes it.
            lockFd = fd;
            return true;
        }
        close(fd);
        return false;
    }
    if (fd >= 0)
        close(fd);
    Tell("Could not create an instance of %s. Is this process already running?", name, MB_OK);
    return false;
}

void ReleaseSingleInstance()
{
    if (lockFd >= 0) {
        close(lockFd);
        lockFd = -1;
    }
}
