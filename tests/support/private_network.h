// Each test program runs in a network of its own: a fresh network namespace whose only
// interface is its loopback.
//
// The link and the simulated machines bind the program's fixed ports (the LAN socket's range
// from 13001, the machine ports 41200..41211, the upload server's 10003). In a namespace of
// its own every test process has all of them to itself, so tests of one run, of two builds or
// of two clones on one host never wait for each other, and nothing a test sends can leave the
// host: the namespace has no interface but loopback.
#pragma once

#include <string>

namespace corvane_test {

// Moves the calling process into a new network namespace and brings its loopback up. Call it
// before any thread starts (a namespace is joined per thread). Root makes the namespace
// directly; another user makes it inside a user namespace of its own (mapping only its own
// user and group). Returns an empty string on success, else why the namespace cannot be had.
std::string EnterPrivateNetwork();

}  // namespace corvane_test
