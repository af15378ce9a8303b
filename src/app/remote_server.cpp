/*
 * Serves one SCPI client at a time over TCP with asio, and all handlers run on the single thread
 * that calls Server::run. The accept loop hands each new socket to a Connection, or, while the
 * current client is still there, writes the busy line to it and closes it. A Connection reads a
 * chunk, cuts it into lines for the shared RemoteSession and writes the collected answers before
 * it reads again, so at most one read or write is pending at a time. Each read re-arms an idle
 * timer whose expiry closes the connection. The handlers hold shared_from_this, which keeps the
 * Connection alive until its last handler has run.
 */
#include "app/remote_server.h"

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <string_view>
#include <utility>

#include <asio.hpp>

namespace qrx {

namespace {

using asio::ip::tcp;

class Connection : public std::enable_shared_from_this<Connection> {
  public:
    // Keeps references to the session, options and log owned by the Server; these must outlive
    // every pending handler. The idle timer shares the socket's executor.
    Connection(tcp::socket socket, RemoteSession& session, const RemoteServerOptions& options,
               std::ostream& log)
        : socket_(std::move(socket)),
          idle_(socket_.get_executor()),
          session_(session),
          options_(options),
          log_(log) {}

    // The session's errors and event status are cleared before the first read, so a new client
    // never sees the last client's errors. The timer is armed first, so a client that never sends
    // is still closed after idleSeconds.
    void start() {
        session_.clientConnected();
        armIdleTimer();
        read();
    }
    bool open() const { return !closed_; }

    // The client has closed its end (and sent nothing unread): it is gone
    // even if the server has not read its end of file yet, as when it leaves
    // and connects again at once.
    bool peerGone() {
        char c;
        // MSG_PEEK leaves the byte for the next asynchronous read, and MSG_DONTWAIT keeps the call
        // from blocking. A return of 0 is an orderly shutdown, while EAGAIN means the peer is
        // there with nothing to read.
        const ssize_t n = ::recv(socket_.native_handle(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }

    void close() {
        // close is reached from the timer, a failed read or write, and Server::accept; this guard
        // makes it log "client left" only once.
        if (closed_) return;
        closed_ = true;
        asio::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        // Cancelling makes the timer's handler run with an error, so it returns without closing
        // again.
        idle_.cancel();
        log_ << "qrx-eval serve: client left" << std::endl;
    }

  private:
    void armIdleTimer() {
        // Setting a new expiry cancels the pending wait, which is how each read pushes the idle
        // deadline back.
        idle_.expires_after(std::chrono::seconds(options_.idleSeconds));
        idle_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
            if (ec) return;  // re-armed or cancelled
            self->log_ << "qrx-eval serve: client idle for " << self->options_.idleSeconds
                       << " s, connection closed" << std::endl;
            self->close();
        });
    }

    void read() {
        if (closed_) return;
        // chunk_ can be reused for every read because take consumes it before the next read
        // starts.
        socket_.async_read_some(asio::buffer(chunk_),
                                [self = shared_from_this()](const asio::error_code& ec,
                                                            std::size_t n) {
                                    if (ec) {
                                        self->close();
                                        return;
                                    }
                                    // Any bytes count as activity, even part of a line.
                                    self->armIdleTimer();
                                    self->take(std::string_view(self->chunk_.data(), n));
                                });
    }

    // Runs every complete line of the bytes; a line longer than the bound is
    // dropped to its end, so memory stays bounded whatever is sent.
    void take(std::string_view in) {
        std::string responses;
        while (!in.empty()) {
            const auto newline = in.find('\n');
            // Without a newline, substr takes the whole rest of the chunk.
            const std::string_view part = in.substr(0, newline);
            // While discarding, bytes up to and including the next newline are dropped, and the
            // line after it starts fresh.
            if (discarding_) {
                if (newline != std::string_view::npos) discarding_ = false;
            } else if (pending_.size() + part.size() > options_.longestLine) {
                session_.fail(scpi::error::kInputBufferOverrun,
                              "request line longer than " + std::to_string(options_.longestLine) +
                                  " bytes");
                pending_.clear();
                pending_.shrink_to_fit();
                // Example: with longestLine 10, pending "abcdefgh" and part "xyz" give 11 > 10, so
                // an error is raised. If a newline ended the part, the next line is read normally;
                // otherwise the bytes that follow are skipped until one comes.
                discarding_ = newline == std::string_view::npos;
            } else {
                pending_.append(part);
                if (newline != std::string_view::npos) {
                    // The line goes to execute without its '\n'; an empty line is passed on too.
                    responses += session_.execute(pending_);
                    pending_.clear();
                }
            }
            if (newline == std::string_view::npos) break;
            in.remove_prefix(newline + 1);
        }
        // When no query was answered, nothing is written and reading resumes at once.
        if (responses.empty()) {
            read();
            return;
        }
        // async_write needs its buffer to stay alive until the handler runs, so the text moves
        // into a member.
        out_ = std::move(responses);
        asio::async_write(socket_, asio::buffer(out_),
                          [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
                              self->out_.clear();
                              self->out_.shrink_to_fit();
                              if (ec) {
                                  self->close();
                                  return;
                              }
                              self->read();
                          });
    }

    tcp::socket socket_;
    asio::steady_timer idle_;
    RemoteSession& session_;
    const RemoteServerOptions& options_;
    std::ostream& log_;
    std::array<char, 4096> chunk_{};
    std::string pending_;
    bool discarding_ = false;
    std::string out_;
    bool closed_ = false;
};

class Server {
  public:
    Server(RemoteSession& session, const RemoteServerOptions& options, std::ostream& log)
        : acceptor_(io_), signals_(io_, SIGINT, SIGTERM), session_(session), options_(options),
          log_(log) {}

    int run() {
        asio::error_code ec;
        // Only a literal IPv4 or IPv6 address is accepted; a host name fails here.
        const asio::ip::address address = asio::ip::make_address(options_.address, ec);
        if (ec) {
            log_ << "qrx-eval serve: \"" << options_.address << "\" is not an IP address" << std::endl;
            return 1;
        }
        const tcp::endpoint endpoint(address, options_.port);
        acceptor_.open(endpoint.protocol(), ec);
        // reuse_address lets a restarted server bind while old connections of the port are still
        // in TIME_WAIT.
        if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            log_ << "qrx-eval serve: cannot listen on " << options_.address << ":" << options_.port
                 << ": " << ec.message() << std::endl;
            return 1;
        }
        // With port 0 the system picks the port, and local_endpoint reports which one.
        const tcp::endpoint bound = acceptor_.local_endpoint(ec);
        log_ << "qrx-eval serve: listening on " << bound.address().to_string() << ":"
             << bound.port() << std::endl;
        signals_.async_wait([this](const asio::error_code&, int) {
            log_ << "qrx-eval serve: stopped" << std::endl;
            // Stopping the context abandons pending handlers; run then returns 0.
            io_.stop();
        });
        accept();
        io_.run();
        return 0;
    }

  private:
    void accept() {
        acceptor_.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
            if (!ec) {
                asio::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                // A client that has already left, even if its end of file is still unread, is
                // replaced instead of blocking every new client.
                if (active_ && active_->open() && !active_->peerGone()) {
                    refuse(std::move(socket));
                } else {
                    // The old client is closed before the new one starts, so clientConnected
                    // resets the status for the newcomer.
                    if (active_) active_->close();
                    log_ << "qrx-eval serve: client from "
                         << socket.remote_endpoint(ignored).address().to_string() << std::endl;
                    active_ = std::make_shared<Connection>(std::move(socket), session_, options_,
                                                           log_);
                    active_->start();
                }
            }
            // The server accepts again even after a failed accept, so one error does not stop it.
            accept();
        });
    }

    static void refuse(tcp::socket socket) {
        // refuse returns at once, so the shared pointer held by the handler keeps the socket alive
        // until the write ends.
        auto s = std::make_shared<tcp::socket>(std::move(socket));
        asio::async_write(*s, asio::buffer(std::string_view(kRemoteBusyLine)),
                          [s](const asio::error_code&, std::size_t) {
                              asio::error_code ignored;
                              s->shutdown(tcp::socket::shutdown_both, ignored);
                              s->close(ignored);
                          });
    }

    // io_ must be declared before acceptor_ and signals_, which are built on it in the
    // constructor.
    asio::io_context io_;
    tcp::acceptor acceptor_;
    asio::signal_set signals_;
    RemoteSession& session_;
    const RemoteServerOptions& options_;
    std::ostream& log_;
    // A replaced Connection stays alive through its own pending handlers until they finish.
    std::shared_ptr<Connection> active_;
};

}  // namespace

int runRemoteServer(RemoteSession& session, const RemoteServerOptions& options, std::ostream& log) {
    return Server(session, options, log).run();
}

}  // namespace qrx
