#include "fakecups.h"

#include "testenv.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

#include <string>
#include <vector>

namespace kz::test {

namespace {

// One attribute of an IPP message: tag, name and value with their lengths.
void attribute(std::string &out, char tag, const std::string &name, const std::string &value)
{
    const auto length = [&out](std::size_t n) {
        out += char((n >> 8) & 0xff);
        out += char(n & 0xff);
    };
    out += tag;
    length(name.size());
    out += name;
    length(value.size());
    out += value;
}

// The answer to an IPP request: the operation attributes every answer
// carries and nothing else, so no printer; "not found" for the default
// printer (CUPS-Get-Default), "successful" for everything else.
std::string ippAnswer(const std::string &request)
{
    const int operation = (static_cast<unsigned char>(request[2]) << 8) | static_cast<unsigned char>(request[3]);
    const bool getDefault = operation == 0x4001;
    std::string body;
    body += char(2);  // IPP 2.0
    body += char(0);
    body += char(getDefault ? 0x04 : 0x00);  // client-error-not-found, or successful-ok
    body += char(getDefault ? 0x06 : 0x00);
    body += request.substr(4, 4);  // the request id
    body += char(0x01);            // operation attributes
    attribute(body, char(0x47), "attributes-charset", "utf-8");
    attribute(body, char(0x48), "attributes-natural-language", "en");
    body += char(0x03);  // end of attributes
    return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

std::string lowered(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

struct Client {
    int fd = -1;
    std::string received;
    bool continued = false;  // "100 Continue" sent for the request under way
};

// Answers the whole requests in c.received; false when the connection is
// to be closed (a request this stand-in does not read).
bool answerRequests(Client &c, std::atomic<int> &answered)
{
    for (;;) {
        const std::size_t headEnd = c.received.find("\r\n\r\n");
        if (headEnd == std::string::npos)
            return true;
        const std::string head = lowered(c.received.substr(0, headEnd));
        if (head.find("transfer-encoding: chunked") != std::string::npos)
            return false;
        std::size_t length = 0;
        if (const std::size_t at = head.find("content-length:"); at != std::string::npos)
            length = std::stoul(head.substr(at + 15));
        const std::size_t bodyStart = headEnd + 4;
        if (c.received.size() < bodyStart + length) {
            if (!c.continued && head.find("expect: 100-continue") != std::string::npos) {
                sendAll(c.fd, "HTTP/1.1 100 Continue\r\n\r\n");
                c.continued = true;
            }
            return true;
        }
        const std::string body = c.received.substr(bodyStart, length);
        c.received.erase(0, bodyStart + length);
        c.continued = false;
        if (body.size() < 8)
            return false;
        sendAll(c.fd, ippAnswer(body));
        ++answered;
    }
}

}  // namespace

FakeCups::FakeCups(Behaviour behaviour) : behaviour_(behaviour)
{
    if (behaviour_ == Behaviour::Refuses) {
        port_ = freePort();
        return;
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&a), size) != 0 ||
        ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &size) != 0 ||
        ::pipe(wake_) != 0)
        qFatal("the stand-in CUPS server cannot listen");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
}

FakeCups::~FakeCups()
{
    if (thread_.joinable()) {
        (void)!::write(wake_[1], "x", 1);
        thread_.join();
    }
    for (int fd : {listener_, wake_[0], wake_[1]})
        if (fd >= 0)
            ::close(fd);
}

QByteArray FakeCups::server() const { return "127.0.0.1:" + QByteArray::number(port_); }

void FakeCups::use() const { qputenv("CUPS_SERVER", server()); }

void FakeCups::serve()
{
    std::vector<Client> clients;
    for (;;) {
        std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        // A silent server does not even read: what is sent waits unread.
        if (behaviour_ == Behaviour::NoPrinters)
            for (const Client &c : clients)
                watched.push_back({c.fd, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents)
            break;
        if (watched[1].revents & POLLIN) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd >= 0) {
                ++connections_;
                if (behaviour_ == Behaviour::HangsUp)
                    ::close(fd);
                else
                    clients.push_back({fd, {}, false});
            }
        }
        for (std::size_t i = 2; i < watched.size(); ++i) {
            if (!watched[i].revents)
                continue;
            Client &c = clients[i - 2];
            char buffer[65536];
            const auto n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0)
                c.received.append(buffer, std::size_t(n));
            if (n <= 0 || !answerRequests(c, answered_)) {
                ::close(c.fd);
                c.fd = -1;
            }
        }
        std::erase_if(clients, [](const Client &c) { return c.fd < 0; });
    }
    for (const Client &c : clients)
        ::close(c.fd);
}

}  // namespace kz::test
