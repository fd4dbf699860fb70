// Service discovery over SLP, and the service directory.
#include "core/runtime/service_internal.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/gsocket.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace {

std::string dotted(U32 address) {
    char text[INET_ADDRSTRLEN] = "";
    struct in_addr a;
    a.s_addr = address;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::string service_type(const char* pcService) {
    return std::string("service:") + pcService + "." + SERVICE_NAMING_AUTHORITY;
}

char* copy(const char* s) {
    return s != nullptr ? U_UTILS_strdup(s) : nullptr;
}

} // namespace

bool service_format_registration(const char* pcService, const char* pcInstance,
                                 const GMSG_ADDRESS* pAddress, const char* pcAttributes,
                                 std::string* url, std::string* attrs) {
    if (pcService == nullptr || pAddress == nullptr) return false;
    std::string address, key, value;
    int port = 0;
    if (pAddress->MsgAddressType == GMSG_ADDRESS_SOCKET) {
        address = dotted(pAddress->uAddr.Socket.u32Address);
        port = static_cast<int>(pAddress->uAddr.Socket.u32Port);
        key = "port";
        value = std::to_string(port);
    } else if (pAddress->MsgAddressType == GMSG_ADDRESS_QUEUE) {
        U32 own = 0;
        if (!GSOCKET_bGetUnitAddress(&own)) return false;
        address = dotted(own);
        key = "queue";
        value = std::string(pAddress->uAddr.Queue,
                            strnlen(pAddress->uAddr.Queue, sizeof(QUEUE_ADDRESS)));
    } else {
        return false;
    }
    const std::string instance =
        (pcInstance != nullptr && pcInstance[0] != '\0') ? pcInstance : "NULL";
    *url = service_type(pcService) + "://" + address + ":" + std::to_string(port) + "/" + instance;
    *attrs = "(service=" + std::string(pcService) + "),(instance=" + instance +
             "),(address=" + address + "),(" + key + "=" + value + ")," +
             (pcAttributes != nullptr ? pcAttributes : "");
    return true;
}

std::string service_search_filter(const char* pcInstance, const char* pcAddress,
                                  const char* pcAttributeFilter) {
    const bool instance = pcInstance != nullptr && pcInstance[0] != '\0';
    const bool address = pcAddress != nullptr && pcAddress[0] != '\0';
    const bool filter = pcAttributeFilter != nullptr && pcAttributeFilter[0] != '\0';
    if (!instance && !address && !filter) return {};
    std::string f = "(&";
    if (instance) f += std::string("(instance=") + pcInstance + ")";
    if (address) f += std::string("(address=") + pcAddress + ")";
    if (filter) f += pcAttributeFilter;
    return f + ")";
}

// ---------------------------------------------------------------------------
// Handles and registration
// ---------------------------------------------------------------------------

SERVICE_HANDLE SERVICE_hOpenServiceHandle(void) {
    SLPHandle h = nullptr;
    return SLPOpen("en", SLP_FALSE, &h) == SLP_OK ? h : nullptr;
}

void SERVICE_vCloseServiceHandle(SERVICE_HANDLE hHandle) {
    SLPClose(hHandle);
}

void SERVICE_vRegCallback(SLPHandle, SLPError errCode, void* pvCookie) {
    *static_cast<SLPError*>(pvCookie) = errCode;
}

BOOLEAN SERVICE_bRegister(SERVICE_HANDLE hHandle, const char* pcService, const char* pcInstance,
                          const GMSG_ADDRESS* pServiceAddress, const char* pcAttributes) {
    std::string url, attrs;
    if (!service_format_registration(pcService, pcInstance, pServiceAddress, pcAttributes, &url,
                                     &attrs))
        return FALSE;
    SLPError err = SLP_OK;
    SLPError r = SLPReg(hHandle, url.c_str(), SLP_LIFETIME_MAXIMUM, "", attrs.c_str(), SLP_TRUE,
                        SERVICE_vRegCallback, &err);
    return r == SLP_OK && err == SLP_OK ? TRUE : FALSE;
}

BOOLEAN SERVICE_bUnregister(SERVICE_HANDLE hHandle, const char* pcService, const char* pcInstance,
                            const GMSG_ADDRESS* pServiceAddress) {
    std::string url, attrs;
    if (!service_format_registration(pcService, pcInstance, pServiceAddress, nullptr, &url, &attrs))
        return FALSE;
    SLPError err = SLP_OK;
    SLPError r = SLPDereg(hHandle, url.c_str(), SERVICE_vRegCallback, &err);
    return r == SLP_OK && err == SLP_OK ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Search
// ---------------------------------------------------------------------------

SLPBoolean SERVICE_bSearchCallback(SLPHandle, const char* pcSrvURL, unsigned short,
                                   SLPError errCode, void* pvCookie) {
    auto* c = static_cast<SERVICE_CALLBACK_INFO*>(pvCookie);
    if (errCode == SLP_LAST_CALL) return SLP_FALSE;
    if (errCode != SLP_OK) {
        c->err = errCode;
        return SLP_FALSE;
    }
    SERVICE_SEARCH_INFO* info = c->pSearchInfo;
    if (info->nCount >= c->nAllocated) {
        c->nAllocated += 4;
        info->ServiceInfoArray = static_cast<SERVICE_ENTRY*>(H_MEMORY_pvRealloc(
            info->ServiceInfoArray, static_cast<U32>(c->nAllocated * sizeof(SERVICE_ENTRY))));
    }
    SERVICE_ENTRY* e = &info->ServiceInfoArray[info->nCount++];
    std::memset(e, 0, sizeof(*e));
    e->pcURL = copy(pcSrvURL);
    return SLP_TRUE;
}

BOOLEAN SERVICE_bSearch(SERVICE_HANDLE hHandle, SERVICE_SEARCH_INFO* pSearchInfo,
                        const char* pcService, const char* pcInstance, U32 u32IpAddress,
                        const char* pcAttributeFilter, SERVICE_SEARCH_SCOPE eSearchScope) {
    if (pSearchInfo == nullptr) return FALSE;
    pSearchInfo->nCount = 0;
    pSearchInfo->ServiceInfoArray = nullptr;
    if (pcService == nullptr) return FALSE;
    const std::string type = service_type(pcService);
    std::string address;
    switch (eSearchScope) {
    case SERVICE_SEARCH_ADDRESS:
        address = dotted(u32IpAddress);
        break;
    case SERVICE_SEARCH_LOCAL: {
        U32 own = 0;
        if (!GSOCKET_bGetUnitAddress(&own)) return FALSE;
        address = dotted(own);
        break;
    }
    case SERVICE_SEARCH_GLOBAL:
        break;
    default:
        return FALSE;
    }
    if (!address.empty() && SLPAssociateIP(hHandle, address.c_str()) != SLP_OK) return FALSE;
    const std::string filter =
        service_search_filter(pcInstance, address.c_str(), pcAttributeFilter);

    SERVICE_CALLBACK_INFO cookie = {pSearchInfo, SLP_OK, 0};
    SLPError r =
        SLPFindSrvs(hHandle, type.c_str(), "", filter.c_str(), SERVICE_bSearchCallback, &cookie);
    if (r != SLP_OK || cookie.err != SLP_OK) {
        SERVICE_bFreeSearchInfo(pSearchInfo);
        return FALSE;
    }
    for (int i = 0; i < pSearchInfo->nCount; ++i) {
        SERVICE_ENTRY* e = &pSearchInfo->ServiceInfoArray[i];
        SLPSrvURL* u = nullptr;
        if (SLPParseSrvURL(e->pcURL, &u) != SLP_OK) return FALSE;
        // "service:ethhost.veldrane": the name between "service:" and the authority.
        char name[128] = "";
        const char* t = u->s_pcSrvType;
        const char* colon = std::strchr(t, ':');
        const char* start = colon != nullptr ? colon + 1 : t;
        size_t len = std::strcspn(start, ":.");
        std::snprintf(name, sizeof name, "%.*s", static_cast<int>(len), start);
        e->pcService = copy(name);
        const char* part = u->s_pcSrvPart[0] == '/' ? u->s_pcSrvPart + 1 : u->s_pcSrvPart;
        e->pcInstance = strcasecmp(part, "NULL") == 0 ? nullptr : copy(part);
        if (u->s_iPort != 0) {
            struct in_addr a;
            if (inet_pton(AF_INET, u->s_pcHost, &a) != 1) {
                SLPFree(u);
                return FALSE;
            }
            GMSG_vMakeSocketAddress(&e->MsgAddress, a.s_addr, static_cast<U32>(u->s_iPort));
        } else {
            char* attrs = nullptr;
            char* queue = nullptr;
            if (!SERVICE_bGetAttributes(hHandle, e, "queue", &attrs) ||
                !SERVICE_bParseAttribute(attrs, "queue", &queue)) {
                SERVICE_bFreeAttribute(attrs);
                SLPFree(u);
                return FALSE;
            }
            std::memset(&e->MsgAddress, 0, sizeof(e->MsgAddress));
            e->MsgAddress.MsgAddressType = GMSG_ADDRESS_QUEUE;
            std::snprintf(e->MsgAddress.uAddr.Queue, sizeof(QUEUE_ADDRESS), "%s", queue);
            SERVICE_bFreeAttribute(attrs);
            SERVICE_bFreeAttribute(queue);
        }
        SLPFree(u);
    }
    return TRUE;
}

SLPBoolean SERVICE_bTypeCallback(SLPHandle, const char* pcSrvTypes, SLPError errCode,
                                 void* pvCookie) {
    auto* c = static_cast<SERVICE_TYPE_CALLBACK_INFO*>(pvCookie);
    if (errCode == SLP_OK && pcSrvTypes != nullptr && c->pcServiceTypes == nullptr)
        c->pcServiceTypes = copy(pcSrvTypes);
    else if (errCode != SLP_OK && errCode != SLP_LAST_CALL)
        c->err = errCode;
    return SLP_TRUE;
}

BOOLEAN SERVICE_bGetServiceTypeInfo(SERVICE_HANDLE hHandle, SERVICE_TYPE_INFO* pTypeInfo) {
    if (pTypeInfo == nullptr) return FALSE;
    pTypeInfo->nCount = 0;
    pTypeInfo->pcServiceTypes = nullptr;
    SERVICE_TYPE_CALLBACK_INFO cookie = {nullptr, SLP_OK};
    if (SLPFindSrvTypes(hHandle, SERVICE_NAMING_AUTHORITY, "", SERVICE_bTypeCallback, &cookie) !=
        SLP_OK) {
        H_MEMORY_vFree(cookie.pcServiceTypes);
        return FALSE;
    }
    int allocated = 0;
    const char* list = cookie.pcServiceTypes != nullptr ? cookie.pcServiceTypes : "";
    for (const char* p = list; *p != '\0';) {
        size_t len = std::strcspn(p, ",");
        std::string item(p, len);
        p += len + (p[len] == ',' ? 1 : 0);
        size_t dot = item.rfind('.');
        if (item.empty() || dot == std::string::npos) continue;
        if (pTypeInfo->nCount >= allocated) {
            allocated += 4;
            pTypeInfo->pcServiceTypes = static_cast<char**>(H_MEMORY_pvRealloc(
                pTypeInfo->pcServiceTypes, static_cast<U32>((allocated + 1) * sizeof(char*))));
        }
        pTypeInfo->pcServiceTypes[pTypeInfo->nCount++] = copy(item.substr(0, dot).c_str());
        pTypeInfo->pcServiceTypes[pTypeInfo->nCount] = nullptr;
    }
    H_MEMORY_vFree(cookie.pcServiceTypes);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------

SLPBoolean SERVICE_bAttributeCallback(SLPHandle, const char* pcAttrList, SLPError errCode,
                                      void* pvCookie) {
    auto* c = static_cast<SERVICE_ATTR_CALLBACK_INFO*>(pvCookie);
    if (errCode == SLP_OK && pcAttrList != nullptr && c->pcAttributes == nullptr)
        c->pcAttributes = copy(pcAttrList);
    else if (errCode != SLP_OK && errCode != SLP_LAST_CALL)
        c->err = errCode;
    return SLP_TRUE;
}

BOOLEAN SERVICE_bGetAttributes(SERVICE_HANDLE hHandle, SERVICE_ENTRY* pServiceEntry,
                               const char* pAttributeIds, char** ppAttributeList) {
    if (ppAttributeList == nullptr || pServiceEntry == nullptr || pServiceEntry->pcURL == nullptr)
        return FALSE;
    *ppAttributeList = nullptr;
    SERVICE_ATTR_CALLBACK_INFO cookie = {nullptr, SLP_OK};
    SLPError r = SLPFindAttrs(hHandle, pServiceEntry->pcURL, "",
                              pAttributeIds != nullptr ? pAttributeIds : "",
                              SERVICE_bAttributeCallback, &cookie);
    if (r != SLP_OK || cookie.err != SLP_OK) {
        H_MEMORY_vFree(cookie.pcAttributes);
        return FALSE;
    }
    *ppAttributeList = cookie.pcAttributes != nullptr ? cookie.pcAttributes : copy("");
    return TRUE;
}

BOOLEAN SERVICE_bParseAttribute(const char* pAttributeList, const char* pAttribute,
                                char** ppValue) {
    if (ppValue == nullptr) return FALSE;
    *ppValue = nullptr;
    char* value = nullptr;
    if (pAttributeList == nullptr || SLPParseAttrs(pAttributeList, pAttribute, &value) != SLP_OK)
        return FALSE;
    *ppValue = copy(value);
    SLPFree(value);
    return TRUE;
}

BOOLEAN SERVICE_bFreeAttribute(char* pAttribute) {
    H_MEMORY_vFree(pAttribute);
    return TRUE;
}

BOOLEAN SERVICE_bFreeSearchInfo(SERVICE_SEARCH_INFO* pSearchInfo) {
    if (pSearchInfo == nullptr) return FALSE;
    for (int i = 0; i < pSearchInfo->nCount && pSearchInfo->ServiceInfoArray != nullptr; ++i) {
        SERVICE_ENTRY* e = &pSearchInfo->ServiceInfoArray[i];
        H_MEMORY_vFree(e->pcURL);
        H_MEMORY_vFree(e->pcService);
        H_MEMORY_vFree(e->pcInstance);
    }
    H_MEMORY_vFree(pSearchInfo->ServiceInfoArray);
    pSearchInfo->ServiceInfoArray = nullptr;
    pSearchInfo->nCount = 0;
    return TRUE;
}

BOOLEAN SERVICE_bFreeServiceTypeInfo(SERVICE_TYPE_INFO* pTypeInfo) {
    if (pTypeInfo == nullptr) return FALSE;
    for (int i = 0; i < pTypeInfo->nCount && pTypeInfo->pcServiceTypes[i] != nullptr; ++i)
        H_MEMORY_vFree(pTypeInfo->pcServiceTypes[i]);
    H_MEMORY_vFree(pTypeInfo->pcServiceTypes);
    pTypeInfo->pcServiceTypes = nullptr;
    pTypeInfo->nCount = 0;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Service directory
// ---------------------------------------------------------------------------

namespace {

struct RealServiceDirectoryType {
    U32 u32Allocated;
    U32 u32Used;
    char** pValueArray;
};

constexpr U32 kGrowBy = 32;
RealServiceDirectoryType* pGlobalServiceDirectory = nullptr;
// The addresses the global directory's services name, kept apart under a
// lock of their own: the GMSG task asks, and the directory's holders may be
// waiting on that task.
std::mutex s_listed_lock;
std::vector<U32> s_listed; // network byte order

RealServiceDirectoryType* real(ServiceDirectoryType d) {
    return static_cast<RealServiceDirectoryType*>(d);
}

// The "(address=A.B.C.D)" attribute of each service of the directory.
std::vector<U32> listed_addresses(const RealServiceDirectoryType* d) {
    std::vector<U32> out;
    for (U32 i = 0; d != nullptr && i < d->u32Used; ++i) {
        const char* at = d->pValueArray[i] ? strstr(d->pValueArray[i], "(address=") : nullptr;
        if (at == nullptr) continue;
        at += strlen("(address=");
        const char* end = strchr(at, ')');
        in_addr a{};
        if (end != nullptr && inet_pton(AF_INET, std::string(at, end).c_str(), &a) == 1)
            out.push_back(a.s_addr);
    }
    return out;
}

} // namespace

ServiceDirectoryType U_SERVICE_DIRECTORY_pNew(void) {
    return H_MEMORY_pvCalloc(1, sizeof(RealServiceDirectoryType));
}

void U_SERVICE_DIRECTORY_vFree(ServiceDirectoryType dir) {
    RealServiceDirectoryType* d = real(dir);
    if (d == nullptr) return;
    for (U32 i = 0; i < d->u32Used; ++i)
        H_MEMORY_vFree(d->pValueArray[i]);
    H_MEMORY_vFree(d->pValueArray);
    H_MEMORY_vFree(d);
}

BOOLEAN U_SERVICE_DIRECTORY_bAddElement(ServiceDirectoryType dir, char* pcElement) {
    RealServiceDirectoryType* d = real(dir);
    if (d == nullptr || pcElement == nullptr) return FALSE;
    if (d->u32Used >= d->u32Allocated) {
        d->u32Allocated += kGrowBy;
        d->pValueArray = static_cast<char**>(
            H_MEMORY_pvRealloc(d->pValueArray, d->u32Allocated * sizeof(char*)));
    }
    d->pValueArray[d->u32Used++] = pcElement;
    return TRUE;
}

BOOLEAN U_SERVICE_DIRECTORY_bRemoveElement(ServiceDirectoryType, char*) {
    return FALSE;
}

U32 U_SERVICE_DIRECTORY_u32GetNumberOfItems(ServiceDirectoryType dir) {
    return real(dir) != nullptr ? real(dir)->u32Used : 0;
}

char* U_SERVICE_DIRECTORY_u32GetItem(ServiceDirectoryType dir, U32 index) {
    RealServiceDirectoryType* d = real(dir);
    return (d != nullptr && index < d->u32Used) ? d->pValueArray[index] : nullptr;
}

BOOLEAN U_SERVICE_DIRECTORY_pcContainsItem(ServiceDirectoryType dir, const char* item) {
    RealServiceDirectoryType* d = real(dir);
    if (d == nullptr || item == nullptr) return FALSE;
    for (U32 i = 0; i < d->u32Used; ++i)
        if (std::strcmp(d->pValueArray[i], item) == 0) return TRUE;
    return FALSE;
}

ServiceDirectoryType
U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(ServiceDirectoryType dir,
                                                    const char* pcMatchAttribute) {
    RealServiceDirectoryType* d = real(dir);
    if (d == nullptr || pcMatchAttribute == nullptr) return nullptr;
    ServiceDirectoryType out = nullptr;
    for (U32 i = 0; i < d->u32Used; ++i) {
        if (std::strstr(d->pValueArray[i], pcMatchAttribute) == nullptr) continue;
        if (out == nullptr) out = U_SERVICE_DIRECTORY_pNew();
        U_SERVICE_DIRECTORY_bAddElement(out, U_UTILS_strdup(d->pValueArray[i]));
    }
    return out;
}

ServiceDirectoryType U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(ServiceDirectoryType dir,
                                                                          ...) {
    if (dir == nullptr) return nullptr;
    va_list args;
    va_start(args, dir);
    const char* attribute = va_arg(args, const char*);
    if (attribute == nullptr) {
        va_end(args);
        return nullptr;
    }
    ServiceDirectoryType current =
        U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(dir, attribute);
    while (current != nullptr && (attribute = va_arg(args, const char*)) != nullptr) {
        ServiceDirectoryType next =
            U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(current, attribute);
        U_SERVICE_DIRECTORY_vFree(current);
        current = next;
    }
    va_end(args);
    return current;
}

ServiceDirectoryType U_SERVICE_DIRECTORY_pcSetDifference(ServiceDirectoryType dirA,
                                                         ServiceDirectoryType dirB) {
    RealServiceDirectoryType* a = real(dirA);
    if (a == nullptr || dirB == nullptr) return nullptr;
    ServiceDirectoryType out = U_SERVICE_DIRECTORY_pNew();
    for (U32 i = 0; i < a->u32Used; ++i)
        if (!U_SERVICE_DIRECTORY_pcContainsItem(dirB, a->pValueArray[i]))
            U_SERVICE_DIRECTORY_bAddElement(out, U_UTILS_strdup(a->pValueArray[i]));
    return out;
}

void U_SERVICE_DIRECTORY_vPrint(ServiceDirectoryType dir) {
    RealServiceDirectoryType* d = real(dir);
    if (d == nullptr) return;
    if (d->pValueArray == nullptr) {
        log_me("pRealDirectory is EMPTY!\n");
        return;
    }
    for (U32 i = 0; i < d->u32Used; ++i)
        log_me("pRealDirectory->pValueArray[%d] = %s\n", static_cast<int>(i), d->pValueArray[i]);
}

ServiceDirectoryType U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory(void) {
    L_MUTEX_LockWait(RES_GLOBAL_SERVICE_DIRECTORY);
    if (pGlobalServiceDirectory == nullptr) {
        L_MUTEX_Unlock(RES_GLOBAL_SERVICE_DIRECTORY);
        return nullptr;
    }
    return pGlobalServiceDirectory;
}

void U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(ServiceDirectoryType dir) {
    if (dir != nullptr) L_MUTEX_Unlock(RES_GLOBAL_SERVICE_DIRECTORY);
}

BOOLEAN U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(ServiceDirectoryType dir) {
    L_MUTEX_LockWait(RES_GLOBAL_SERVICE_DIRECTORY);
    U_SERVICE_DIRECTORY_vFree(pGlobalServiceDirectory);
    pGlobalServiceDirectory = real(dir);
    std::vector<U32> listed = listed_addresses(pGlobalServiceDirectory);
    L_MUTEX_Unlock(RES_GLOBAL_SERVICE_DIRECTORY);
    std::lock_guard<std::mutex> lock(s_listed_lock);
    s_listed.swap(listed);
    return TRUE;
}

BOOLEAN U_SERVICE_DIRECTORY_bListsAddress(U32 u32Address) {
    std::lock_guard<std::mutex> lock(s_listed_lock);
    return std::find(s_listed.begin(), s_listed.end(), u32Address) != s_listed.end() ? TRUE : FALSE;
}

U32 service_directory_allocated(ServiceDirectoryType dir) {
    return real(dir) != nullptr ? real(dir)->u32Allocated : 0;
}
