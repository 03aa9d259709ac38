#pragma once
// A plain HTTP/1.1 client for the load programs: one request over a fresh
// loopback connection, the reply read to its end, each request's time kept.
// Each simulated machine has a loopback address of its own (all of 127/8 is
// this machine), as the server holds every address to a share of its
// connections and its sessions to the address they began at.

#include <string>
#include <vector>

namespace kz::bench {

struct Http {
    int port = 0;
    int thinkMs = 0;                         // pause before each request
    std::vector<double> *latencies = nullptr;  // ms of each request, when set
    long failures = 0;                       // requests that got no reply
    std::string from = "127.0.0.1";          // the address it sends from

    std::string send(const std::string &request);
    std::string get(const std::string &path, const std::string &token);
    std::string post(const std::string &path, const std::string &body, const std::string &token = {});
};

// The loopback address of simulated machine index (0, 1, …): 127.1.0.1 on.
std::string machineAddress(int index);

// The status line of a reply.
std::string status(const std::string &reply);
// The session cookie a log-in reply sets, or "".
std::string sessionToken(const std::string &reply);
// Bytes as a form value: every byte percent-encoded.
std::string percentEncoded(const std::string &bytes);

}  // namespace kz::bench
