// Internals of the service layer that its tests look at.
#pragma once

#include "core/runtime/service.h"

#include <string>

// The URL "service:%s.%s://%s:%d/%s" and the attribute list registered
// with it; false for an address that cannot be written.
bool service_format_registration(const char* pcService, const char* pcInstance,
                                 const GMSG_ADDRESS* pAddress, const char* pcAttributes,
                                 std::string* url, std::string* attrs);
// The search filter SERVICE_bSearch sends.
std::string service_search_filter(const char* pcInstance, const char* pcAddress,
                                  const char* pcAttributeFilter);
// Allocated entries of a directory's array.
U32 service_directory_allocated(ServiceDirectoryType dir);
