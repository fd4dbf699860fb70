// What the sonar-sharing server and its clients both speak: the messages of
// the sonar service (GMSG class 0x18 on port 50688), their payloads, and the
// ports of the ping multicast of each sonar source. The pings themselves go
// as raw multicast (the 276-byte descriptor image and the samples, see
// u_ping_image.h); the messages below carry requests, depths, transducer
// changes and mirrored settings.
#pragma once

#include "core/runtime/datatype.h"
#include "core/runtime/gmsg_id.h"
#include "core/runtime/types.h"
#include "sonar/tasks/u_ping.h"

// The service every unit registers its ping mailbox (8) on.
constexpr U16 PING_SERVICE_PORT = SERVICE_PORT_VX_SONAR_BASE; // 50688
// Time-out of a send to a client or to the server (ms).
constexpr U32 PING_SEND_TIMEOUT_MS = 500;
// UDP port of the ping multicast, by NET_SOURCE_TYPE (2D, KV, FV, 360).
constexpr U16 PING_MULTICAST_PORT[SONAR_SOURCE_COUNT] = {50880, 50882, 50882, 50883};

constexpr GMSG_ID_TYPE GMSG_ID_SONAR_REQUEST_DATA = GMSG_ID(SERVICE_CLASS_VX_SONAR, 1);
constexpr GMSG_ID_TYPE GMSG_ID_SONAR_RECEIVE_DATA = GMSG_ID(SERVICE_CLASS_VX_SONAR, 2);
constexpr GMSG_ID_TYPE GMSG_ID_SONAR_CONTROL_CHANGE = GMSG_ID(SERVICE_CLASS_VX_SONAR, 3);
constexpr GMSG_ID_TYPE GMSG_ID_SONAR_PING_DEPTH_DATA = GMSG_ID(SERVICE_CLASS_VX_SONAR, 4);
constexpr GMSG_ID_TYPE GMSG_ID_SONAR_TRANSDUCER_CHANGE = GMSG_ID(SERVICE_CLASS_VX_SONAR, 5);
static_assert(GMSG_ID_SONAR_REQUEST_DATA == 0x180001);

// A client asks for a source's pings (registerFlag 1) or gives them up (0).
typedef struct {
    U32 registerFlag;
    U32 pingArrayLimit; // the most samples per ping the client takes
    U32 u32SonarSource; // NET_SOURCE_TYPE
} sonarRequestDataType;

// A settings value, whatever the key's type, as a U32. advise 1: the change
// is passed on (apply it, send it no further back); 0: a client's request
// to its server.
typedef struct {
    U32 fcid;
    U32 value;
    U32 advise;
} controlChangeType;

// A client's depth range (metres), which the server pings for when it
// pings a source only for its clients.
typedef struct {
    F32 fActualDepthToListen;
    F32 fActualDepthToPing;
} sonarPingDepthType;

// The server's transducer changed: its beam mask and its transducer id.
typedef struct {
    U32 u32SupportedBeams;
    U32 u32TransducerId;
} sonarTransducerChangeType;

// Serialised member by member, little-endian, each led by its version word
// as the standard serializer does.
extern const G_DATA_TYPE DT_SONAR_REQUEST_DATA;
extern const G_DATA_TYPE DT_CONTROL_CHANGE;
extern const G_DATA_TYPE DT_SONAR_PING_DEPTH;
extern const G_DATA_TYPE DT_SONAR_TRANSDUCER_CHANGE;
// A PING_DESCRIPTOR as a GMSG payload (the carried fields in order, the
// samples as a counted byte array of at most PING_MAX_SAMPLES; the buffers'
// addresses, the fish list and bIsLocal are not carried). A received one
// owns its sample buffer, freed with the value.
extern const G_DATA_TYPE DT_PING_DESCRIPTOR;
