#pragma once
// Takes the command message that hands over a search text while the program runs: one line
// "273 80011 NUMBER\n" on the local socket "Sifton-<uid>" in the user's runtime folder.
// Only connections of processes of this user are heard.

#include <QObject>

#include <functional>

class QLocalServer;
class QLocalSocket;

class TLemmyServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(long number)>;

    TLemmyServer(Handler handler, QObject* parent = nullptr);
    bool Listening() const;

private:
    void Listen();
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    Handler handler;
    QLocalServer* server;
};

// Whether the process at the other end of a connected local socket runs as this user.
bool PeerIsThisUser(qintptr socketDescriptor);
