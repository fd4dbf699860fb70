// The SLP library: handles, registrations of this process, the service
// agent that answers for them on the network, and the user-agent searches.
//
// The service agent stands in for the SLP daemon a unit would run: a thread
// of its own that waits for the unit's interface, then listens on the SLP
// port (any address, joined to 239.255.255.253 on that interface) and
// answers requests that match this process's registrations. Multicast
// requests that match nothing get no answer (RFC 2608).
#include "core/runtime/slp.h"

#include "core/runtime/gsocket.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/slp_wire.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Registration {
    std::string url;
    std::string srvtype;
    std::string attrs;
    U16 lifetime;
    Clock::time_point expires;
};

struct Handle {
    std::string lang;
    U32 unicast = 0; // network order; 0: multicast
    bool in_use = false;
};

std::mutex s_regMutex;
std::vector<Registration> s_registrations;
std::once_flag s_agentOnce;
std::atomic<U16> s_xid{static_cast<U16>(::getpid() * 31)};

constexpr int kCollectMs = 1500;
constexpr int kRetransmitMs[] = {250, 750};

U16 slp_port() {
    const char* env = std::getenv("KORVID_SLP_PORT");
    if (env != nullptr) {
        long p = std::strtol(env, nullptr, 10);
        if (p > 0 && p < 65536) return static_cast<U16>(p);
    }
    return slp::DEFAULT_PORT;
}

std::string dotted(U32 address) {
    char text[INET_ADDRSTRLEN] = "";
    struct in_addr a;
    a.s_addr = address;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

bool default_scope(const std::string& scopes) {
    return scopes.empty() || slp::list_contains(scopes, "DEFAULT");
}

// Live registrations matching a predicate (copied out of the lock).
template <typename F> std::vector<Registration> matching(F&& pred) {
    std::lock_guard<std::mutex> lock(s_regMutex);
    const auto now = Clock::now();
    std::vector<Registration> out;
    for (const Registration& r : s_registrations)
        if (r.expires > now && pred(r)) out.push_back(r);
    return out;
}

std::vector<Registration> find_services(const std::string& type, const std::string& filter) {
    return matching([&](const Registration& r) {
        return slp::type_match(type, r.srvtype) && slp::filter_match(filter, r.attrs);
    });
}

std::vector<Registration> find_by_url_or_type(const std::string& urlOrType) {
    return matching([&](const Registration& r) {
        return r.url == urlOrType || (urlOrType.find("://") == std::string::npos &&
                                      slp::type_match(urlOrType, r.srvtype));
    });
}

std::vector<std::string> find_types(bool all, const std::string& authority) {
    std::vector<std::string> types;
    for (const Registration& r : matching([&](const Registration& reg) {
             std::string na = slp::naming_authority(reg.srvtype);
             return all || strcasecmp(na.c_str(), authority.c_str()) == 0;
         })) {
        bool seen = false;
        for (const std::string& t : types)
            seen = seen || strcasecmp(t.c_str(), r.srvtype.c_str()) == 0;
        if (!seen) types.push_back(r.srvtype);
    }
    return types;
}

std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items)
        out += (out.empty() ? "" : ",") + s;
    return out;
}

// ---------------------------------------------------------------------------
// Service agent
// ---------------------------------------------------------------------------

// The answer to one request, or false when none is due.
bool answer(const slp::Message& q, U32 own, slp::Message* reply) {
    const bool multicast = (q.flags & slp::FLAG_MCAST) != 0;
    if (own != 0 && slp::list_contains(q.prlist, dotted(own)))
        return false; // already heard from us
    reply->xid = q.xid;
    reply->lang = q.lang;
    if (!default_scope(q.scopes)) {
        if (multicast) return false;
        reply->function = q.function == slp::SRVRQST       ? slp::SRVRPLY
                          : q.function == slp::ATTRRQST    ? slp::ATTRRPLY
                          : q.function == slp::SRVTYPERQST ? slp::SRVTYPERPLY
                                                           : 0;
        reply->error = 4; // SCOPE_NOT_SUPPORTED
        return reply->function != 0;
    }
    switch (q.function) {
    case slp::SRVRQST: {
        if (slp::type_match("service:directory-agent", q.srvtype))
            return false; // not a directory agent
        reply->function = slp::SRVRPLY;
        size_t room = slp::MAX_DATAGRAM - 64;
        for (const Registration& r : find_services(q.srvtype, q.predicate)) {
            if (r.url.size() + 6 > room) {
                reply->flags |= slp::FLAG_OVERFLOW;
                break;
            }
            room -= r.url.size() + 6;
            reply->urls.push_back({static_cast<U16>(r.lifetime), r.url});
        }
        return !(multicast && reply->urls.empty());
    }
    case slp::ATTRRQST: {
        reply->function = slp::ATTRRPLY;
        std::vector<std::string> lists;
        for (const Registration& r : find_by_url_or_type(q.url)) {
            std::string s = slp::attr_select(r.attrs, q.tags);
            if (!s.empty()) lists.push_back(s);
        }
        reply->attrs = join(lists);
        if (reply->attrs.size() > slp::MAX_DATAGRAM - 64) {
            reply->attrs.clear();
            reply->flags |= slp::FLAG_OVERFLOW;
        }
        return !(multicast && lists.empty());
    }
    case slp::SRVTYPERQST: {
        reply->function = slp::SRVTYPERPLY;
        std::vector<std::string> types = find_types(q.all_authorities, q.naming_authority);
        reply->types = join(types);
        return !(multicast && types.empty());
    }
    default:
        return false;
    }
}

void agent_serve(int fd, U32 own) {
    U8 buffer[2048];
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        int r = poll(&p, 1, 1000);
        if (r == 0) {
            // The interface may have changed or gone: start over then.
            U32 now = 0;
            if (!GSOCKET_bGetUnitAddress(&now) || now != own) return;
            continue;
        }
        if (r < 0) continue;
        struct sockaddr_in from = {};
        socklen_t len = sizeof from;
        ssize_t n =
            recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0) continue;
        slp::Message q, reply;
        if (!slp::decode(buffer, static_cast<size_t>(n), &q)) continue; // not ours to answer
        if (!answer(q, own, &reply)) continue;
        std::vector<U8> out = slp::encode(reply);
        if (!out.empty())
            sendto(fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
}

void agent_main() {
    bool told = false;
    for (;;) {
        U32 own = 0;
        if (!GSOCKET_bGetUnitAddress(&own) || own == 0) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            continue;
        }
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        struct sockaddr_in sa = {};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(slp_port());
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0) {
            if (!told) log_me("SLP: cannot listen on port %d", slp_port());
            told = true;
            if (fd >= 0) close(fd);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            continue;
        }
        struct ip_mreq mreq = {};
        inet_pton(AF_INET, slp::MULTICAST_GROUP, &mreq.imr_multiaddr);
        mreq.imr_interface.s_addr = own;
        if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) < 0)
            log_me("SLP: cannot join %s on %s", slp::MULTICAST_GROUP, dotted(own).c_str());
        log_me("SLP: service agent on %s port %d", dotted(own).c_str(), slp_port());
        agent_serve(fd, own);
        close(fd);
    }
}

void start_agent() {
    std::call_once(s_agentOnce, [] { std::thread(agent_main).detach(); });
}

// ---------------------------------------------------------------------------
// User agent
// ---------------------------------------------------------------------------

// Sends the request (multicast on the unit's interface, or unicast to the
// handle's unit) and hands every matching reply to on_reply.
template <typename F> void collect(Handle* h, slp::Message q, U8 reply_function, F&& on_reply) {
    U32 own = 0;
    const bool have_iface = GSOCKET_bGetUnitAddress(&own) && own != 0;
    const bool multicast = h->unicast == 0;
    if (multicast && !have_iface) return; // standalone: nothing leaves the unit
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return;
    struct sockaddr_in dst = {};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(slp_port());
    if (multicast) {
        inet_pton(AF_INET, slp::MULTICAST_GROUP, &dst.sin_addr);
        struct in_addr ifaddr;
        ifaddr.s_addr = own;
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &ifaddr, sizeof ifaddr);
        unsigned char ttl = 1, loop = 0; // one link; our own answers are added in-process
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
        q.flags |= slp::FLAG_MCAST;
    } else {
        dst.sin_addr.s_addr = h->unicast;
    }
    q.xid = s_xid.fetch_add(1);
    q.lang = h->lang;
    std::set<U32> responders;
    auto send = [&] {
        std::vector<std::string> pr;
        for (U32 a : responders)
            pr.push_back(dotted(a));
        q.prlist = join(pr);
        std::vector<U8> out = slp::encode(q);
        if (!out.empty())
            sendto(fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&dst), sizeof dst);
    };
    send();
    const auto start = Clock::now();
    size_t next_retransmit = 0;
    U8 buffer[2048];
    for (;;) {
        const int elapsed = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        if (elapsed >= kCollectMs) break;
        if (next_retransmit < std::size(kRetransmitMs) &&
            elapsed >= kRetransmitMs[next_retransmit]) {
            ++next_retransmit;
            if (multicast || responders.empty()) send();
        }
        int wait = kCollectMs - elapsed;
        if (next_retransmit < std::size(kRetransmitMs))
            wait = std::min(wait, kRetransmitMs[next_retransmit] - elapsed);
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, std::max(wait, 1)) <= 0) continue;
        struct sockaddr_in from = {};
        socklen_t len = sizeof from;
        ssize_t n =
            recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        slp::Message reply;
        if (n <= 0 || !slp::decode(buffer, static_cast<size_t>(n), &reply)) continue;
        if (reply.xid != q.xid || reply.function != reply_function) continue;
        if (responders.count(from.sin_addr.s_addr) != 0) continue;
        responders.insert(from.sin_addr.s_addr);
        on_reply(reply);
        if (!multicast) break; // the one unit asked has answered
    }
    close(fd);
}

Handle* handle_of(SLPHandle h) {
    return static_cast<Handle*>(h);
}

std::string type_of_url(const char* url) {
    const char* sep = std::strstr(url, "://");
    return sep != nullptr ? std::string(url, static_cast<size_t>(sep - url)) : std::string(url);
}

} // namespace

SLPError SLPOpen(const char* pcLang, SLPBoolean isAsync, SLPHandle* phSLP) {
    if (phSLP == nullptr) return SLP_PARAMETER_BAD;
    *phSLP = nullptr;
    if (isAsync) return SLP_NOT_IMPLEMENTED;
    auto* h = new Handle;
    h->lang = (pcLang != nullptr && pcLang[0] != '\0') ? pcLang : "en";
    start_agent();
    *phSLP = h;
    return SLP_OK;
}

void SLPClose(SLPHandle hSLP) {
    delete handle_of(hSLP);
}

SLPError SLPAssociateIP(SLPHandle hSLP, const char* unicast_ip) {
    if (hSLP == nullptr) return SLP_PARAMETER_BAD;
    struct in_addr a;
    if (unicast_ip == nullptr || inet_pton(AF_INET, unicast_ip, &a) != 1) return SLP_PARAMETER_BAD;
    handle_of(hSLP)->unicast = a.s_addr;
    return SLP_OK;
}

SLPError SLPReg(SLPHandle hSLP, const char* pcSrvURL, unsigned short usLifetime,
                const char* pcSrvType, const char* pcAttrs, SLPBoolean, SLPRegReport callback,
                void* pvCookie) {
    if (hSLP == nullptr || pcSrvURL == nullptr || pcSrvURL[0] == '\0' || usLifetime == 0 ||
        callback == nullptr)
        return SLP_PARAMETER_BAD;
    if (std::strstr(pcSrvURL, "://") == nullptr) return SLP_PARSE_ERROR;
    Registration r;
    r.url = pcSrvURL;
    r.srvtype = (pcSrvType != nullptr && pcSrvType[0] != '\0') ? pcSrvType : type_of_url(pcSrvURL);
    r.attrs = pcAttrs != nullptr ? pcAttrs : "";
    r.lifetime = usLifetime;
    r.expires = Clock::now() + std::chrono::seconds(usLifetime);
    {
        std::lock_guard<std::mutex> lock(s_regMutex);
        bool replaced = false;
        for (Registration& old : s_registrations)
            if (old.url == r.url) {
                old = r;
                replaced = true;
            }
        if (!replaced) s_registrations.push_back(r);
    }
    callback(hSLP, SLP_OK, pvCookie);
    return SLP_OK;
}

SLPError SLPDereg(SLPHandle hSLP, const char* pcSrvURL, SLPRegReport callback, void* pvCookie) {
    if (hSLP == nullptr || pcSrvURL == nullptr || callback == nullptr) return SLP_PARAMETER_BAD;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(s_regMutex);
        for (auto it = s_registrations.begin(); it != s_registrations.end();) {
            if (it->url == pcSrvURL) {
                it = s_registrations.erase(it);
                found = true;
            } else {
                ++it;
            }
        }
    }
    callback(hSLP, found ? SLP_OK : SLP_INVALID_REGISTRATION, pvCookie);
    return SLP_OK;
}

SLPError SLPFindSrvs(SLPHandle hSLP, const char* pcServiceType, const char* pcScopeList,
                     const char* pcSearchFilter, SLPSrvURLCallback callback, void* pvCookie) {
    Handle* h = handle_of(hSLP);
    if (h == nullptr || pcServiceType == nullptr || pcServiceType[0] == '\0' || callback == nullptr)
        return SLP_PARAMETER_BAD;
    if (h->in_use) return SLP_HANDLE_IN_USE;
    h->in_use = true;
    const std::string filter = pcSearchFilter != nullptr ? pcSearchFilter : "";
    const std::string scopes = pcScopeList != nullptr ? pcScopeList : "";
    std::vector<slp::UrlEntry> found;
    auto add = [&](const slp::UrlEntry& e) {
        for (const auto& f : found)
            if (f.url == e.url) return;
        found.push_back(e);
    };
    if (h->unicast == 0 && default_scope(scopes))
        for (const Registration& r : find_services(pcServiceType, filter))
            add({r.lifetime, r.url});
    slp::Message q;
    q.function = slp::SRVRQST;
    q.srvtype = pcServiceType;
    q.scopes = scopes.empty() ? "DEFAULT" : scopes;
    q.predicate = filter;
    collect(h, q, slp::SRVRPLY, [&](const slp::Message& reply) {
        if (reply.error == 0)
            for (const auto& u : reply.urls)
                add(u);
    });
    h->in_use = false;
    for (const auto& f : found)
        if (callback(hSLP, f.url.c_str(), f.lifetime, SLP_OK, pvCookie) == SLP_FALSE) return SLP_OK;
    callback(hSLP, nullptr, 0, SLP_LAST_CALL, pvCookie);
    return SLP_OK;
}

SLPError SLPFindSrvTypes(SLPHandle hSLP, const char* pcNamingAuthority, const char* pcScopeList,
                         SLPSrvTypeCallback callback, void* pvCookie) {
    Handle* h = handle_of(hSLP);
    if (h == nullptr || pcNamingAuthority == nullptr || callback == nullptr)
        return SLP_PARAMETER_BAD;
    if (h->in_use) return SLP_HANDLE_IN_USE;
    h->in_use = true;
    const bool all = std::strcmp(pcNamingAuthority, "*") == 0;
    std::vector<std::string> types;
    auto add = [&](const std::string& t) {
        for (const auto& have : types)
            if (strcasecmp(have.c_str(), t.c_str()) == 0) return;
        if (!t.empty()) types.push_back(t);
    };
    const std::string scopes = pcScopeList != nullptr ? pcScopeList : "";
    if (h->unicast == 0)
        for (const std::string& t : find_types(all, pcNamingAuthority))
            add(t);
    slp::Message q;
    q.function = slp::SRVTYPERQST;
    q.all_authorities = all;
    q.naming_authority = all ? "" : pcNamingAuthority;
    q.scopes = scopes.empty() ? "DEFAULT" : scopes;
    collect(h, q, slp::SRVTYPERPLY, [&](const slp::Message& reply) {
        size_t s = 0;
        while (reply.error == 0 && s <= reply.types.size()) {
            size_t c = reply.types.find(',', s);
            add(reply.types.substr(s, c == std::string::npos ? std::string::npos : c - s));
            if (c == std::string::npos) break;
            s = c + 1;
        }
    });
    h->in_use = false;
    if (!types.empty() && callback(hSLP, join(types).c_str(), SLP_OK, pvCookie) == SLP_FALSE)
        return SLP_OK;
    callback(hSLP, nullptr, SLP_LAST_CALL, pvCookie);
    return SLP_OK;
}

SLPError SLPFindAttrs(SLPHandle hSLP, const char* pcURLOrServiceType, const char* pcScopeList,
                      const char* pcAttrIds, SLPAttrCallback callback, void* pvCookie) {
    Handle* h = handle_of(hSLP);
    if (h == nullptr || pcURLOrServiceType == nullptr || pcURLOrServiceType[0] == '\0' ||
        callback == nullptr)
        return SLP_PARAMETER_BAD;
    if (h->in_use) return SLP_HANDLE_IN_USE;
    h->in_use = true;
    const std::string tags = pcAttrIds != nullptr ? pcAttrIds : "";
    const std::string scopes = pcScopeList != nullptr ? pcScopeList : "";
    std::vector<std::string> lists;
    auto add = [&](const std::string& l) {
        for (const auto& have : lists)
            if (have == l) return;
        if (!l.empty()) lists.push_back(l);
    };
    if (h->unicast == 0 && default_scope(scopes))
        for (const Registration& r : find_by_url_or_type(pcURLOrServiceType))
            add(slp::attr_select(r.attrs, tags));
    slp::Message q;
    q.function = slp::ATTRRQST;
    q.url = pcURLOrServiceType;
    q.scopes = scopes.empty() ? "DEFAULT" : scopes;
    q.tags = tags;
    collect(h, q, slp::ATTRRPLY, [&](const slp::Message& reply) {
        if (reply.error == 0) add(reply.attrs);
    });
    h->in_use = false;
    for (const auto& l : lists)
        if (callback(hSLP, l.c_str(), SLP_OK, pvCookie) == SLP_FALSE) return SLP_OK;
    callback(hSLP, nullptr, SLP_LAST_CALL, pvCookie);
    return SLP_OK;
}

SLPError SLPParseSrvURL(const char* pcSrvURL, SLPSrvURL** ppSrvURL) {
    if (pcSrvURL == nullptr || ppSrvURL == nullptr) return SLP_PARAMETER_BAD;
    *ppSrvURL = nullptr;
    const char* sep = std::strstr(pcSrvURL, "://");
    if (sep == nullptr || sep == pcSrvURL) return SLP_PARSE_ERROR;
    const std::string type(pcSrvURL, static_cast<size_t>(sep - pcSrvURL));
    const char* rest = sep + 3;
    const char* slash = std::strchr(rest, '/');
    const std::string hostport(rest, slash != nullptr ? static_cast<size_t>(slash - rest)
                                                      : std::strlen(rest));
    const std::string part = slash != nullptr ? slash : "";
    std::string host = hostport;
    int port = 0;
    size_t colon = hostport.rfind(':');
    if (colon != std::string::npos) {
        host = hostport.substr(0, colon);
        char* end = nullptr;
        long p = std::strtol(hostport.c_str() + colon + 1, &end, 10);
        if (end == nullptr || *end != '\0' || p < 0 || p > 65535) return SLP_PARSE_ERROR;
        port = static_cast<int>(p);
    }
    if (host.empty()) return SLP_PARSE_ERROR;
    // One block: the structure, then the strings.
    const size_t size = sizeof(SLPSrvURL) + type.size() + host.size() + part.size() + 4;
    auto* block = static_cast<char*>(std::malloc(size));
    if (block == nullptr) return SLP_MEMORY_ALLOC_FAILED;
    auto* u = reinterpret_cast<SLPSrvURL*>(block);
    char* p = block + sizeof(SLPSrvURL);
    auto put = [&](const std::string& s) {
        char* at = p;
        std::memcpy(p, s.c_str(), s.size() + 1);
        p += s.size() + 1;
        return at;
    };
    u->s_pcSrvType = put(type);
    u->s_pcHost = put(host);
    u->s_iPort = port;
    u->s_pcNetFamily = put("");
    u->s_pcSrvPart = put(part);
    *ppSrvURL = u;
    return SLP_OK;
}

SLPError SLPParseAttrs(const char* pcAttrList, const char* pcAttrId, char** ppcAttrVal) {
    if (pcAttrList == nullptr || pcAttrId == nullptr || ppcAttrVal == nullptr)
        return SLP_PARAMETER_BAD;
    *ppcAttrVal = nullptr;
    std::string value;
    if (!slp::attr_value(pcAttrList, pcAttrId, &value)) return SLP_PARSE_ERROR;
    *ppcAttrVal = strdup(value.c_str());
    return *ppcAttrVal != nullptr ? SLP_OK : SLP_MEMORY_ALLOC_FAILED;
}

void SLPFree(void* pvMem) {
    std::free(pvMem);
}
