#include "shell/win/instance_socket.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QVariant>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shell/command_line.h"

namespace vistrel {

namespace {

bool IsPrivateFolder(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 0077) == 0;
}

bool Absolute(const char* path) { return path && path[0] == '/'; }

} // namespace

std::optional<QString> InstanceSocketPath(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    std::string folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); Absolute(runtime) && IsPrivateFolder(runtime)) {
        folder = runtime;
    } else {
        // A folder of the user's own: made here, or made before by this
        // user with nobody else let in. Someone else's is never used.
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(Absolute(tmp) ? tmp : "/tmp") + "/vistrel-" + std::to_string(::getuid());
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return std::nullopt;
        if (!IsPrivateFolder(folder))
            return std::nullopt;
    }
    const std::string path = folder + "/" + name.toStdString();
    // The window library wants a byte to spare in the address.
    if (path.size() + 2 > sizeof(sockaddr_un{}.sun_path))
        return std::nullopt;
    return QString::fromStdString(path);
}

bool PeerIsSameUser(qintptr descriptor)
{
    if (descriptor < 0)
        return false;
    struct ucred cred{};
    socklen_t length = sizeof cred;
    return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 &&
           length == sizeof cred && cred.uid == ::getuid();
}

HandOverListener::HandOverListener(QObject* parent, std::function<void(const QByteArray&)> received)
    : QObject(parent), received_(std::move(received))
{
    // No access options: the folder already lets nobody else in, and with
    // them the library makes the socket in a folder beside it whose longer
    // name may not fit a socket address.
    server_ = new QLocalServer(this);
    connect(server_, &QLocalServer::newConnection, this, &HandOverListener::Accept);
    // The window library closes the server when a connection cannot be
    // taken (no descriptor left) and says so to nobody.
    connect(&listenAgain_, &QTimer::timeout, this, [this] {
        if (!server_->isListening() && ListenNow() == Listened::taken)
            listenAgain_.stop();
    });
}

HandOverListener::~HandOverListener() { Close(); }

bool HandOverListener::Listen(const QString& path)
{
    path_ = path;
    if (ListenNow() != Listened::yes)
        return false;
    listenAgain_.start(kListenAgainMs);
    return true;
}

HandOverListener::Listened HandOverListener::ListenNow()
{
    if (path_.isEmpty())
        return Listened::taken;
    if (server_->listen(path_))
        return Listened::yes;
    // A socket left by a program that ended is taken over; a live one is not.
    QLocalSocket probe;
    probe.connectToServer(path_);
    if (probe.waitForConnected(200))
        return Listened::taken;
    QLocalServer::removeServer(path_);
    return server_->listen(path_) ? Listened::yes : Listened::no;
}

bool HandOverListener::IsListening() const { return server_->isListening(); }

void HandOverListener::Close()
{
    listenAgain_.stop();
    if (server_->isListening())
        server_->close();
}

void HandOverListener::Drop(QLocalSocket* socket)
{
    if (socket->property("dropped").toBool())
        return;
    socket->setProperty("dropped", true);
    --pending_;
    socket->abort();
    socket->deleteLater();
}

void HandOverListener::Accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The oldest quiet peer makes room for the new one.
        if (pending_ >= kMostPendingPeers) {
            const QList<QLocalSocket*> peers = findChildren<QLocalSocket*>(QString(), Qt::FindDirectChildrenOnly);
            for (QLocalSocket* old : peers)
                if (old != socket && !old->property("dropped").toBool()) {
                    Drop(old);
                    break;
                }
        }
        ++pending_;
        auto buffer = std::make_shared<QByteArray>();
        constexpr qsizetype limit = static_cast<qsizetype>(kMaxHandedOverName);
        QPointer<QLocalSocket> peer(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, peer, buffer] {
            if (!peer || peer->property("dropped").toBool())
                return;
            buffer->append(peer->readAll());
            if (buffer->size() > limit)
                Drop(peer);   // no file name is that long
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, peer, buffer] {
            if (!peer || peer->property("dropped").toBool())
                return;
            buffer->append(peer->readAll());
            peer->setProperty("dropped", true);
            --pending_;
            peer->deleteLater();
            if (buffer->size() <= limit)
                received_(*buffer);
        });
        // A second start sends its name at once and closes.
        QTimer::singleShot(kQuietPeerMs, socket, [this, peer] {
            if (peer)
                Drop(peer);
        });
    }
}

} // namespace vistrel
