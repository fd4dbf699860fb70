// Type descriptors: constant, reflective descriptions of every payload that
// travels between units, with the operations that turn a value into its
// little-endian wire form and back, measure it, free it and tell its
// alignment; and the conversion between physical units.
//
// Operations return the byte count (or 0) on success and a small negative
// code on failure. Descriptors are constant and the operations keep no
// state: any task may use them at once. Always call through the
// descriptor's function pointers (a G_DF_CUSTOM descriptor has its own).
#pragma once

#include "core/runtime/types.h"

typedef enum : S32 {
    G_DF_UNDEFINED = 0,
    G_DF_UNSIGNED64 = 1,
    G_DF_SIGNED64 = 2,
    G_DF_DOUBLE = 3,
    G_DF_UNSIGNED32 = 4,
    G_DF_SIGNED32 = 5,
    G_DF_ENUM = 6,
    G_DF_FLOAT = 7,
    G_DF_VOID_POINTER = 8,
    G_DF_BOOLEAN = 9,
    G_DF_UNSIGNED16 = 10,
    G_DF_SIGNED16 = 11,
    G_DF_UNSIGNED8 = 12,
    G_DF_SIGNED8 = 13,
    G_DF_STRING = 14,
    G_DF_WSTRING = 15,
    G_DF_BUFFER = 16,
    G_DF_OPAQUE = 17,
    G_DF_EXCLUDED = 18,
    G_DF_FIXED_ARRAY = 19,
    G_DF_DYNAMIC_ARRAY = 20,
    G_DF_NULL_TERM_PTR_ARRAY = 21,
    G_DF_POINTER_TO_TYPE = 22,
    G_DF_STRUCT = 23,
    G_DF_CUSTOM = 24,
    G_DATA_FORMAT_COUNT = 25,
} G_DATA_FORMAT;

typedef enum : S32 {
    G_DU_NONE = 0,
    G_DU_METERS = 1,
    G_DU_STAT_MILES = 2,
    G_DU_NAUT_MILES = 3,
    G_DU_KM = 4,
    G_DU_INCH = 5,
    G_DU_FEET = 6,
    G_DU_FATHOMS = 7,
    G_DU_MPS = 8,
    G_DU_KNOTS = 9,
    G_DU_MPH = 10,
    G_DU_KPH = 11,
    G_DU_SECONDS = 12,
    G_DU_MINUTES = 13,
    G_DU_HOURS = 14,
    G_DU_DAYS = 15,
    G_DU_HECTOPASCALS = 16,
    G_DU_MILLIBAR = 17,
    G_DU_INCHESHG = 18,
    G_DU_MMHG = 19,
    G_DU_M3 = 20,
    G_DU_LITERS = 21,
    G_DU_USGALLONS = 22,
    G_DU_UKGALLONS = 23,
    G_DU_VOLTS = 24,
    G_DU_AMPERES = 25,
    G_DU_MILLIAMPERES = 26,
    G_DU_CELSIUS = 27,
    G_DU_FAHRENHEIT = 28,
    G_DU_DEG_TRUE = 29,
    G_DU_DEG_PER_MINUTE = 30,
    G_DU_DEG_LATITUDE = 31,
    G_DU_DEG_LONGITUDE = 32,
    G_DATA_UNIT_COUNT = 33,
} G_DATA_UNIT;

typedef enum : S32 {
    G_DD_SCALAR = 0,
    G_DD_DISTANCE_DEPTH_ALTITUDE = 1,
    G_DD_SPEED = 2,
    G_DD_TIME = 3,
    G_DD_PRESSURE = 4,
    G_DD_VOLUME = 5,
    G_DD_POTENTIAL = 6,
    G_DD_CURRENT = 7,
    G_DD_TEMPERATURE = 8,
    G_DD_HEADING = 9,
    G_DD_RATEOFTURN = 10,
    G_DD_LATITUDE = 11,
    G_DD_LONGITUDE = 12,
    G_DATA_DIMENSION_COUNT = 13,
} G_DATA_DIMENSION;

typedef enum : S32 { ALIGN_MEMORY = 0, ALIGN_STRUCT = 1 } ALIGN_TYPE;

// Failure codes of the operations.
constexpr int DT_ERR_LENGTH = -1;    // serializer wrote other than the computed length
constexpr int DT_ERR_VERSION = -2;   // structure version matches no descriptor of the chain
constexpr int DT_ERR_ALLOC = -3;     // allocation failed (or a received size is beyond any block)
constexpr int DT_ERR_FORMAT = -4;    // format not handled by this operation
constexpr int DT_ERR_XML_WRITE = -6; // XML writing not supported
constexpr int DT_ERR_XML_READ = -7;  // XML reading not supported
constexpr int DT_ERR_ALIGNMENT = -8; // value address not aligned
constexpr int DT_ERR_NO_ROOM = -10;  // too little room to write, or too few bytes to read

// Marker in front of a present pointee on the wire.
constexpr U32 DT_POINTER_MARKER = 0x87654321u;

struct GXML_WRITER;
struct GXML_READER;
typedef struct __tag_G_DATA_TYPE G_DATA_TYPE;

typedef int (*DATA_SERIALIZE_FP)(void* pvStruct, void** ppvSerialized, int* pnRemaining,
                                 int* pnSize, const G_DATA_TYPE* pDataType);
typedef int (*DATA_DESERIALIZE_FP)(void** ppvStruct, void* pvSerialized, int* pnRemaining,
                                   int* pnSize, const G_DATA_TYPE* pDataType);
typedef int (*DATA_LENGTH_FP)(void* pvStruct, const G_DATA_TYPE* pDataType);
typedef int (*DATA_DEALLOCATE_FP)(void* pvStruct, BOOLEAN bTypeAllocated,
                                  const G_DATA_TYPE* pDataType);
typedef int (*DATA_ALIGNMENT_FP)(ALIGN_TYPE eAlignType, const G_DATA_TYPE* pDataType);
typedef int (*DATA_XML_WRITE_FP)(void* pvStruct, GXML_WRITER* pWriter, const char* pcName,
                                 const G_DATA_TYPE* pDataType);
typedef int (*DATA_XML_READ_FP)(void** ppvStruct, GXML_READER* pReader,
                                const G_DATA_TYPE* pDataType);
typedef int (*DATA_VERSION_CONVERT_FP)(void* pvNew, void* pvOld, const G_DATA_TYPE* pNewType,
                                       const G_DATA_TYPE* pOldType);

struct __tag_G_DATA_TYPE {
    const char* pTypeId;
    G_DATA_FORMAT eDataFormat;
    G_DATA_UNIT eDataUnit;
    int nVersion;
    const G_DATA_TYPE* pPreviousVersionType;
    DATA_VERSION_CONVERT_FP pfVersionConvert;
    // Bytes in memory on this host (pointer-holding values are 8 bytes wide
    // here; their wire form is unchanged).
    int nSizeofType;
    int nAlignment;
    DATA_SERIALIZE_FP pfSerialize;
    DATA_DESERIALIZE_FP pfDeserialize;
    DATA_LENGTH_FP pfLength;
    DATA_DEALLOCATE_FP pfDeallocate;
    DATA_ALIGNMENT_FP pfAlignment;
    DATA_XML_WRITE_FP pfXmlWrite;
    DATA_XML_READ_FP pfXmlRead;
    char** pcXmlNames;
    const G_DATA_TYPE* const* DataTypes;
};

// In-memory shapes of the buffer and dynamic-array formats.
typedef struct {
    int nSize;
    void* pData;
} C_BUFFER;

typedef struct {
    int nMembers;
    void* pData;
} DYNAMIC_ARRAY;

int DATATYPE_nStandardSerializer(void* pvStruct, void** ppvSerialized, int* pnRemaining,
                                 int* pnSize, const G_DATA_TYPE* pDataType);
// Reads one value; never reads beyond *pnRemaining bytes (a short input
// gives DT_ERR_NO_ROOM) and never allocates more than the input can describe.
int DATATYPE_nStandardDeserializer(void** ppvStruct, void* pvSerialized, int* pnRemaining,
                                   int* pnSize, const G_DATA_TYPE* pDataType);
int DATATYPE_nStandardSerializedLength(void* pvStruct, const G_DATA_TYPE* pDataType);
int DATATYPE_nStandardDeallocator(void* pvStruct, BOOLEAN bTypeAllocated,
                                  const G_DATA_TYPE* pDataType);
int DATATYPE_nStandardAlignment(ALIGN_TYPE eAlignType, const G_DATA_TYPE* pDataType);
int DATATYPE_nStandardXmlWriter(void* pvStruct, GXML_WRITER* pWriter, const char* pcName,
                                const G_DATA_TYPE* pDataType);
int DATATYPE_nStandardXmlReader(void** ppvStruct, GXML_READER* pReader,
                                const G_DATA_TYPE* pDataType);
BOOLEAN DATATYPE_bCompatibleTypes(const G_DATA_TYPE* pDataType1, const G_DATA_TYPE* pDataType2);

double DATATYPE_dConvertUnitToUnit(double dValue, G_DATA_UNIT eUnitFrom, G_DATA_UNIT eUnitTo);
double DATATYPE_dConvertDataToUnit(double dValue, const G_DATA_TYPE* pDataTypeFrom,
                                   G_DATA_UNIT eUnitTo);
double DATATYPE_dConvertUnitToData(double dValue, G_DATA_UNIT eUnitFrom,
                                   const G_DATA_TYPE* pDataTypeTo);

extern const char* const gDATATYPE_DataFormatString[G_DATA_FORMAT_COUNT];
extern const char* const gDATATYPE_DataUnitString[G_DATA_UNIT_COUNT];
extern const char* const gDATATYPE_DataDimensionString[G_DATA_DIMENSION_COUNT];
extern const G_DATA_UNIT gDATATYPE_BaseDataUnit[G_DATA_DIMENSION_COUNT];

// Helper for descriptor definitions elsewhere: the standard operation set.
#define DATATYPE_STANDARD_OPS                                                                      \
    DATATYPE_nStandardSerializer, DATATYPE_nStandardDeserializer,                                  \
        DATATYPE_nStandardSerializedLength, DATATYPE_nStandardDeallocator,                         \
        DATATYPE_nStandardAlignment, DATATYPE_nStandardXmlWriter, DATATYPE_nStandardXmlReader

extern const G_DATA_TYPE DT_DEFAULT;
extern const G_DATA_TYPE DT_UNSIGNED64, DT_SIGNED64, DT_DOUBLE;
extern const G_DATA_TYPE DT_UNSIGNED32, DT_SIGNED32, DT_FLOAT, DT_POINTER;
extern const G_DATA_TYPE DT_UNSIGNED16, DT_SIGNED16;
extern const G_DATA_TYPE DT_UNSIGNED8, DT_SIGNED8, DT_BOOLEAN;
extern const G_DATA_TYPE DT_STRING, DT_WSTRING, DT_BUFFER;
extern const G_DATA_TYPE DT_PTR_TO_UNSIGNED64, DT_PTR_TO_UNSIGNED32, DT_PTR_TO_UNSIGNED16,
    DT_PTR_TO_UNSIGNED8, DT_PTR_TO_SIGNED64, DT_PTR_TO_SIGNED32, DT_PTR_TO_SIGNED16,
    DT_PTR_TO_SIGNED8, DT_PTR_TO_DOUBLE, DT_PTR_TO_FLOAT, DT_PTR_TO_POINTER, DT_PTR_TO_BOOLEAN,
    DT_PTR_TO_STRING, DT_PTR_TO_WSTRING, DT_PTR_TO_BUFFER;
extern const G_DATA_TYPE DT_DISTANCE, DT_DEPTH, DT_ALTITUDE, DT_SPEED, DT_TIME, DT_DATETIME,
    DT_PRESSURE, DT_VOLUME, DT_POTENTIAL, DT_CURRENT, DT_TEMPERATURE, DT_HEADING, DT_MAGVAR,
    DT_RATEOFTURN, DT_LATITUDE, DT_LONGITUDE;
extern const G_DATA_TYPE DT_GMSG_STATUS, DT_GSOCKET_ADDRESS, DT_GMSG_ADDRESS;
extern const G_DATA_TYPE* const DT_GMSG_STATUS_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_GSOCKET_ADDRESS_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_GMSG_ADDRESS_MEMBER_LIST[];
