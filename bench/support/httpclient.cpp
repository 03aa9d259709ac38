/*
 * Sends requests over plain sockets and picks replies apart. get() and post() only compose the
 * request text; send() does the connecting, timing and counting for both. Whatever goes wrong on
 * the way, the caller sees an empty reply, from which status() and sessionToken() also give "".
 */
#include "httpclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace kz::bench {

std::string Http::send(const std::string &request)
{
    using Clock = std::chrono::steady_clock;
    // Slept before the clock starts, so the pause is not part of the latency.
    if (thinkMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(thinkMs));
    const auto start = Clock::now();
    std::string reply;
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    // A source address that does not read is no connection, rather than
    // every simulated machine sharing one address.
    const bool sourceRead = ::inet_pton(AF_INET, from.c_str(), &source.sin_addr) == 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s >= 0 && sourceRead && ::bind(s, reinterpret_cast<sockaddr *>(&source), sizeof source) == 0 &&
        ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        std::size_t sent = 0;
        // One send may accept only part of the request, so the rest is offered again. MSG_NOSIGNAL
        // turns a connection closed by the server into an error here instead of a signal that ends
        // the program.
        while (sent < request.size()) {
            const ssize_t n = ::send(s, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        char buffer[65536];
        // Ends when the server closes the connection, not at a Content-Length, so a server that
        // kept it open would hold the caller here.
        for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;)
            reply.append(buffer, static_cast<std::size_t>(n));
    }
    if (s >= 0)
        ::close(s);
    if (reply.empty())
        ++failures;
    // Failed requests are timed too, so latencies has one entry for each send().
    if (latencies)
        latencies->push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    return reply;
}

std::string Http::get(const std::string &path, const std::string &token)
{
    return send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: session=" + token + "\r\n\r\n");
}

std::string Http::post(const std::string &path, const std::string &body, const std::string &token)
{
    std::string r = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    if (!token.empty())
        r += "Cookie: session=" + token + "\r\n";
    return send(r + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

std::string machineAddress(int index)
{
    const int n = index + 1;  // 127.1.0.0 would be a network's own address
    return "127.1." + std::to_string(n / 256 % 256) + "." + std::to_string(n % 256);
}

std::string status(const std::string &reply) { return reply.substr(0, reply.find("\r\n")); }

std::string sessionToken(const std::string &reply)
{
    const auto at = reply.find("Set-Cookie:session=");
    if (at == std::string::npos)
        return {};
    // 19 is the length of "Set-Cookie:session=", matched without a blank after the colon. The
    // token is everything up to the line's end.
    return reply.substr(at + 19, reply.find("\r\n", at) - at - 19);
}

std::string percentEncoded(const std::string &bytes)
{
    std::string out;
    for (const char c : bytes) {
        char b[4];
        // The cast keeps bytes above 0x7F from being sign-extended: 0xE5 gives "%E5", which with
        // its closing zero just fills b.
        std::snprintf(b, sizeof b, "%%%02X", static_cast<unsigned char>(c));
        out += b;
    }
    return out;
}

}  // namespace kz::bench
