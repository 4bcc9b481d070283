#include "main/LemmyServer.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/RuntimePlaces.h"

namespace {

// A command line is short; a peer that sends more without a line end is dropped.
constexpr qint64 kMaxLine = 64;

// The command message: WM_COMMAND with the hand-over's parameter.
constexpr long kCommandMessage = 273;
constexpr long kHandOverParameter = 80011;

}  // namespace

bool PeerIsThisUser(qintptr socketDescriptor)
{
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    if (getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == getuid();
}

TLemmyServer::TLemmyServer(Handler onHandOver, QObject* parent)
    : QObject(parent), handler(std::move(onHandOver)), server(new QLocalServer(this))
{
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, &TLemmyServer::OnNewConnection);
    Listen();
}

bool TLemmyServer::Listening() const
{
    return server->isListening();
}

void TLemmyServer::Listen()
{
    const QString path = QString::fromLocal8Bit(CommandSocketPath().c_str());
    if (server->listen(path))
        return;
    if (server->serverError() != QAbstractSocket::AddressInUseError)
        return;
    // A live instance keeps the socket (the user started a second one); a socket left behind by
    // an instance that ended without cleaning up is taken over.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(200))
        return;
    QLocalServer::removeServer(path);
    server->listen(path);
}

void TLemmyServer::OnNewConnection()
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void TLemmyServer::OnReadyRead(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxLine)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxLine + 1);
    socket->disconnectFromServer();
    long message = 0, parameter = 0, number = 0;
    char end = 0;
    if (std::sscanf(line.constData(), "%ld %ld %ld%c", &message, &parameter, &number, &end) == 4 && end == '\n' &&
        message == kCommandMessage && parameter == kHandOverParameter)
        handler(number);
}
