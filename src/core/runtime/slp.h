// A small Service Location Protocol (SLPv2) library behind the usual client
// calls: a service agent in the process answers for this unit's
// registrations, and the user-agent calls search by multicast to
// 239.255.255.253 (or by unicast to one unit after SLPAssociateIP).
//
// Port 427, or KORVID_SLP_PORT for units run without privilege. Nothing is
// sent or answered on the network unless the unit's interface ("eth0", see
// host_net.h) exists; the registrations of this process are always found.
// All calls are synchronous: a search returns after its replies were
// collected (at most about 1.5 s).
#pragma once

#include "core/runtime/types.h"

typedef void* SLPHandle;

typedef enum {
    SLP_LAST_CALL = 1,
    SLP_OK = 0,
    SLP_LANGUAGE_NOT_SUPPORTED = -1,
    SLP_PARSE_ERROR = -2,
    SLP_INVALID_REGISTRATION = -3,
    SLP_SCOPE_NOT_SUPPORTED = -4,
    SLP_AUTHENTICATION_ABSENT = -6,
    SLP_AUTHENTICATION_FAILED = -7,
    SLP_INVALID_UPDATE = -13,
    SLP_REFRESH_REJECTED = -15,
    SLP_NOT_IMPLEMENTED = -17,
    SLP_BUFFER_OVERFLOW = -18,
    SLP_NETWORK_TIMED_OUT = -19,
    SLP_NETWORK_INIT_FAILED = -20,
    SLP_MEMORY_ALLOC_FAILED = -21,
    SLP_PARAMETER_BAD = -22,
    SLP_NETWORK_ERROR = -23,
    SLP_INTERNAL_SYSTEM_ERROR = -24,
    SLP_HANDLE_IN_USE = -25,
    SLP_TYPE_ERROR = -26,
} SLPError;

typedef enum { SLP_FALSE = 0, SLP_TRUE = 1 } SLPBoolean;

typedef struct srvurl {
    char* s_pcSrvType;
    char* s_pcHost;
    int s_iPort;
    char* s_pcNetFamily;
    char* s_pcSrvPart;
} SLPSrvURL;

constexpr unsigned short SLP_LIFETIME_MAXIMUM = 65535;

typedef void SLPRegReport(SLPHandle hSLP, SLPError errCode, void* pvCookie);
typedef SLPBoolean SLPSrvURLCallback(SLPHandle hSLP, const char* pcSrvURL, unsigned short sLifetime,
                                     SLPError errCode, void* pvCookie);
typedef SLPBoolean SLPSrvTypeCallback(SLPHandle hSLP, const char* pcSrvTypes, SLPError errCode,
                                      void* pvCookie);
typedef SLPBoolean SLPAttrCallback(SLPHandle hSLP, const char* pcAttrList, SLPError errCode,
                                   void* pvCookie);

SLPError SLPOpen(const char* pcLang, SLPBoolean isAsync, SLPHandle* phSLP);
void SLPClose(SLPHandle hSLP);
// Aims the handle's searches at one unit (dotted IPv4) instead of multicast.
SLPError SLPAssociateIP(SLPHandle hSLP, const char* unicast_ip);

SLPError SLPReg(SLPHandle hSLP, const char* pcSrvURL, unsigned short usLifetime,
                const char* pcSrvType, const char* pcAttrs, SLPBoolean fresh, SLPRegReport callback,
                void* pvCookie);
SLPError SLPDereg(SLPHandle hSLP, const char* pcSrvURL, SLPRegReport callback, void* pvCookie);

SLPError SLPFindSrvs(SLPHandle hSLP, const char* pcServiceType, const char* pcScopeList,
                     const char* pcSearchFilter, SLPSrvURLCallback callback, void* pvCookie);
SLPError SLPFindSrvTypes(SLPHandle hSLP, const char* pcNamingAuthority, const char* pcScopeList,
                         SLPSrvTypeCallback callback, void* pvCookie);
SLPError SLPFindAttrs(SLPHandle hSLP, const char* pcURLOrServiceType, const char* pcScopeList,
                      const char* pcAttrIds, SLPAttrCallback callback, void* pvCookie);

// Parsed URL in one block, freed with SLPFree.
SLPError SLPParseSrvURL(const char* pcSrvURL, SLPSrvURL** ppSrvURL);
// The value of one attribute of a list, freed with SLPFree.
SLPError SLPParseAttrs(const char* pcAttrList, const char* pcAttrId, char** ppcAttrVal);
void SLPFree(void* pvMem);
