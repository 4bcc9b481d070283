// sflemmy-send NUMBER: hands the search text in the temporary file "sf_NUMBER" to the running
// Sifton, as the Lemmy editor does: one command line on the program's local socket.
// Exit status 0 when the line was delivered, 1 when no program listens, 2 for a bad argument.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/RuntimePlaces.h"

int main(int argc, char** argv)
{
    char* end = nullptr;
    long number = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || !*argv[1] || *end) {
        std::fprintf(stderr, "usage: sflemmy-send NUMBER\n");
        return 2;
    }
    std::string path = CommandSocketPath();
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        std::fprintf(stderr, "sflemmy-send: socket path too long: %s\n", path.c_str());
        return 1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "sflemmy-send: no Sifton listens on %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    std::string line = CommandMessageLine(number);
    // A program that hangs up early must not end this one with a broken-pipe signal.
    bool sent = send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    close(fd);
    if (!sent) {
        std::fprintf(stderr, "sflemmy-send: could not send to %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
