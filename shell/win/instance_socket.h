#pragma once
// The local socket by which a second start hands its file to the running
// copy. It lies in a folder that only this user may enter (the runtime
// folder, or a folder of the user's own in the temporary folder), and each
// end talks only to a peer that runs as the same user. The listening end
// holds a few quiet peers at most and for a few seconds each, so that idle
// connections cannot take its descriptors, and listens again when the
// window library closed it after an error.
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace vistrel {

// The socket's full path for this user and name, the folder made when it
// is missing; nullopt when no private folder can be had (another user's
// folder, or one that others may enter, under the name).
std::optional<QString> InstanceSocketPath(const QString& name);

// Whether the connected socket's other end runs as this user.
bool PeerIsSameUser(qintptr descriptor);

class HandOverListener : public QObject {
    Q_OBJECT
public:
    // received gets what a peer sent before it closed (empty: a start
    // without a file).
    HandOverListener(QObject* parent, std::function<void(const QByteArray&)> received);
    ~HandOverListener() override;

    // False when another copy of the program already serves the path.
    bool Listen(const QString& path);
    bool IsListening() const;
    // Stops listening and removes the socket.
    void Close();
    // Peers connected and not yet closed.
    int PendingPeers() const { return pending_; }

    static constexpr int kMostPendingPeers = 8;
    static constexpr int kQuietPeerMs = 3000;
    static constexpr int kListenAgainMs = 1000;

private:
    void Accept();
    void Drop(QLocalSocket* socket);
    // taken: another live copy serves the path.
    enum class Listened { yes, no, taken };
    Listened ListenNow();

    std::function<void(const QByteArray&)> received_;
    QLocalServer* server_ = nullptr;
    QString path_;
    int pending_ = 0;
    QTimer listenAgain_;
};

} // namespace vistrel
