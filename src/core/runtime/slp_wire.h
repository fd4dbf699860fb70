// SLPv2 messages (RFC 2608) in and out of their network-order wire form,
// and the attribute lists and search filters the service agent evaluates.
// Pure functions: no sockets, no state.
#pragma once

#include "core/runtime/types.h"

#include <string>
#include <vector>

namespace slp {

enum Function : U8 {
    SRVRQST = 1,
    SRVRPLY = 2,
    SRVREG = 3,
    SRVDEREG = 4,
    SRVACK = 5,
    ATTRRQST = 6,
    ATTRRPLY = 7,
    DAADVERT = 8,
    SRVTYPERQST = 9,
    SRVTYPERPLY = 10,
    SAADVERT = 11,
};

constexpr U16 FLAG_OVERFLOW = 0x8000;
constexpr U16 FLAG_FRESH = 0x4000;
constexpr U16 FLAG_MCAST = 0x2000;
constexpr U16 DEFAULT_PORT = 427;
constexpr const char* MULTICAST_GROUP = "239.255.255.253";
// Replies are kept within one datagram of a plain Ethernet link.
constexpr size_t MAX_DATAGRAM = 1400;

struct UrlEntry {
    U16 lifetime = 0;
    std::string url;
};

struct Message {
    U8 function = 0;
    U16 flags = 0;
    U16 xid = 0;
    std::string lang = "en";
    // Requests.
    std::string prlist;  // previous responders (dotted addresses, comma separated)
    std::string srvtype; // SrvRqst
    std::string url;     // AttrRqst: URL or service type
    std::string scopes;
    std::string predicate;        // SrvRqst: LDAPv3 filter
    std::string tags;             // AttrRqst
    std::string naming_authority; // SrvTypeRqst
    bool all_authorities = false; // SrvTypeRqst: length 0xFFFF
    std::string spi;
    // Replies.
    U16 error = 0;
    std::vector<UrlEntry> urls; // SrvRply
    std::string attrs;          // AttrRply
    std::string types;          // SrvTypeRply
};

// The wire form; empty when the message is too long for its length fields.
std::vector<U8> encode(const Message& m);
// False for anything malformed: a wrong version, a length that does not
// match the bytes, a field running past the end, an unknown function.
bool decode(const U8* data, size_t size, Message* out);

// LDAPv3 search filter of the subset services use ((&...), (|...), (!...),
// (tag=value) with '*' wildcards, (tag=*), (tag>=n), (tag<=n)); an empty
// filter matches. Malformed filters match nothing.
bool filter_match(const std::string& filter, const std::string& attrs);
// The value of attribute `tag` in a list "(a=1),(b=x,y),kw"; false when absent.
bool attr_value(const std::string& attrs, const std::string& tag, std::string* value);
// The attributes of a list whose tags are in the comma-separated `tags`
// (all for an empty tag list).
std::string attr_select(const std::string& attrs, const std::string& tags);
// A requested service type against a registered one (case-insensitive,
// "service:" optional, an abstract type matches its concrete types).
bool type_match(const std::string& requested, const std::string& registered);
// The naming authority of a service type ("" for IANA).
std::string naming_authority(const std::string& srvtype);
// True when the comma-separated list holds the item (case-insensitive).
bool list_contains(const std::string& list, const std::string& item);

} // namespace slp
