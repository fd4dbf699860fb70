// Service discovery: registering this unit's GMSG services under the naming
// authority "veldrane", searching for services (anywhere, on one unit, or
// on this unit), listing service types, reading attribute lists; and the
// service directory, a growable list of attribute strings with one shared
// global instance.
#pragma once

#include "core/runtime/gmsg_info.h"
#include "core/runtime/slp.h"

constexpr const char* SERVICE_NAMING_AUTHORITY = "veldrane";

typedef SLPHandle SERVICE_HANDLE;

typedef struct {
    char* pcURL;
    char* pcService;  // without "service:" and the naming authority
    char* pcInstance; // NULL when the URL's instance is "NULL"
    GMSG_ADDRESS MsgAddress;
} SERVICE_ENTRY;

typedef struct {
    int nCount;
    SERVICE_ENTRY* ServiceInfoArray;
} SERVICE_SEARCH_INFO;

typedef struct {
    int nCount;
    char** pcServiceTypes;
} SERVICE_TYPE_INFO;

typedef enum : U32 {
    SERVICE_SEARCH_LOCAL = 0,
    SERVICE_SEARCH_ADDRESS = 1,
    SERVICE_SEARCH_GLOBAL = 2,
} SERVICE_SEARCH_SCOPE;

typedef struct {
    SERVICE_SEARCH_INFO* pSearchInfo;
    SLPError err;
    int nAllocated;
} SERVICE_CALLBACK_INFO;

typedef struct {
    char* pcAttributes;
    SLPError err;
} SERVICE_ATTR_CALLBACK_INFO;

typedef struct {
    char* pcServiceTypes;
    SLPError err;
} SERVICE_TYPE_CALLBACK_INFO;

SERVICE_HANDLE SERVICE_hOpenServiceHandle(void);
void SERVICE_vCloseServiceHandle(SERVICE_HANDLE hHandle);

BOOLEAN SERVICE_bRegister(SERVICE_HANDLE hHandle, const char* pcService, const char* pcInstance,
                          const GMSG_ADDRESS* pServiceAddress, const char* pcAttributes);
BOOLEAN SERVICE_bUnregister(SERVICE_HANDLE hHandle, const char* pcService, const char* pcInstance,
                            const GMSG_ADDRESS* pServiceAddress);
void SERVICE_vRegCallback(SLPHandle hSLP, SLPError errCode, void* pvCookie);

// Fills pSearchInfo; the caller frees it with SERVICE_bFreeSearchInfo, also
// after a failure.
BOOLEAN SERVICE_bSearch(SERVICE_HANDLE hHandle, SERVICE_SEARCH_INFO* pSearchInfo,
                        const char* pcService, const char* pcInstance, U32 u32IpAddress,
                        const char* pcAttributeFilter, SERVICE_SEARCH_SCOPE eSearchScope);
SLPBoolean SERVICE_bSearchCallback(SLPHandle hSLP, const char* pcSrvURL, unsigned short sLifetime,
                                   SLPError errCode, void* pvCookie);
BOOLEAN SERVICE_bGetServiceTypeInfo(SERVICE_HANDLE hHandle, SERVICE_TYPE_INFO* pTypeInfo);
SLPBoolean SERVICE_bTypeCallback(SLPHandle hSLP, const char* pcSrvTypes, SLPError errCode,
                                 void* pvCookie);

BOOLEAN SERVICE_bGetAttributes(SERVICE_HANDLE hHandle, SERVICE_ENTRY* pServiceEntry,
                               const char* pAttributeIds, char** ppAttributeList);
SLPBoolean SERVICE_bAttributeCallback(SLPHandle hSLP, const char* pcAttrList, SLPError errCode,
                                      void* pvCookie);
BOOLEAN SERVICE_bParseAttribute(const char* pAttributeList, const char* pAttribute, char** ppValue);
BOOLEAN SERVICE_bFreeAttribute(char* pAttribute);
BOOLEAN SERVICE_bFreeSearchInfo(SERVICE_SEARCH_INFO* pSearchInfo);
BOOLEAN SERVICE_bFreeServiceTypeInfo(SERVICE_TYPE_INFO* pTypeInfo);

// ---------------------------------------------------------------------------
// Service directory (every call accepts a NULL directory)
// ---------------------------------------------------------------------------

typedef void* ServiceDirectoryType;

ServiceDirectoryType U_SERVICE_DIRECTORY_pNew(void);
void U_SERVICE_DIRECTORY_vFree(ServiceDirectoryType dir);
// The directory takes the string over (it must come from the allocator).
BOOLEAN U_SERVICE_DIRECTORY_bAddElement(ServiceDirectoryType dir, char* pcElement);
BOOLEAN U_SERVICE_DIRECTORY_bRemoveElement(ServiceDirectoryType dir, char* pcElement);
U32 U_SERVICE_DIRECTORY_u32GetNumberOfItems(ServiceDirectoryType dir);
char* U_SERVICE_DIRECTORY_u32GetItem(ServiceDirectoryType dir, U32 index);
BOOLEAN U_SERVICE_DIRECTORY_pcContainsItem(ServiceDirectoryType dir, const char* item);
ServiceDirectoryType
U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(ServiceDirectoryType dir,
                                                    const char* pcMatchAttribute);
// Filters by every attribute of the NULL-terminated list.
ServiceDirectoryType U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(ServiceDirectoryType dir,
                                                                          ...);
ServiceDirectoryType U_SERVICE_DIRECTORY_pcSetDifference(ServiceDirectoryType dirA,
                                                         ServiceDirectoryType dirB);
void U_SERVICE_DIRECTORY_vPrint(ServiceDirectoryType dir);
// NULL (lock not taken) when there is none; otherwise locked until released.
ServiceDirectoryType U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory(void);
void U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(ServiceDirectoryType dir);
BOOLEAN U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(ServiceDirectoryType dir);
// Whether a service of the global directory names this IPv4 address
// (network byte order) as its own. Never waits on the directory's lock.
BOOLEAN U_SERVICE_DIRECTORY_bListsAddress(U32 u32Address);
