// The port-services database of a chart card: ports, marinas, towns, tide
// and current stations and other sites with their names, positions,
// services, descriptive fields, extra data and external file names.
//
// Every function takes the caller's BPTABLE first and reads the card afresh
// through the chart-file reads (ch_ReadByte, ch_ReadWord, ch_GetChUDblWord,
// ch_GetChSDblWord); nothing is allocated and nothing is kept outside the
// BPTABLE. A card file that goes away mid-call abandons the whole call by
// the reads' exception, caught at the calling task's recovery point; the
// BPTABLE then holds what the call had written. One task at a time uses a
// BPTABLE.
//
// Results are ERRORCODEs: 0x80000000 success; 0x1xxxxxxx soft failures that
// loops over records step over; codes with the top four bits clear hard
// failures that end any loop and are passed up. Lists of port codes and of
// services are runs of SINT, the count first; a list's capacity counts the
// codes (or pairs) after the count, so it has room for capacity + 1 (or
// 2 x capacity + 1) SINTs.
#pragma once

#include "chart/access/t_chart_readb.h"
#include "chartinfo/tides/tc_data.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"

// ------------------------------------------------------------------ codes
enum : ERRORCODE {
    BP_SUCCESS = 0x80000000u,
    BP_ERR_NO_POINT = 0x10001u,         // missing position argument
    BP_ERR_NO_TABLE = 0x10008u,         // a table the call needs is absent
    BP_ERR_BAD_OFFSET = 0x10009u,       // an offset or number outside its table's records
    BP_ERR_QUALIFIER = 0x1000Au,        // a site's qualifier code is unknown
    BP_ERR_PAST_END = 0x1000Cu,         // a list or name runs past the end of its table
    BP_ERR_DIRECTORY = 0x1000Du,        // a required table missing, or 8 entries or fewer
    BP_ERR_NOT_FOUND = 0x10011u,        // common data key or service item not found
    BP_ERR_ATTRIBUTE = 0x10025u,        // field type and kind not supported
    BP_ERR_NAME_TOO_LONG = 0x10027u,    // external file name of 127 characters or more
    BP_NO_SITE_TABLES = 0x10010001u,    // site data, name index or geographic index absent
    BP_NO_MAIN_PORT = 0x10010002u,      // the site is a primary site
    BP_NO_SITE = 0x10010003u,           // no site found
    BP_NO_SERVICES = 0x10010004u,       // no services, or no external file
    BP_LIST_FULL = 0x10010005u,         // the output list or tree is full
    BP_NO_TREE_SERVICES = 0x10010006u,  // no principal services or no sub-services
    BP_NO_ICON = 0x10010007u,           // icon code not found
    BP_NO_LANGUAGE = 0x10010008u,       // language not on the card
    BP_NO_GRAPHIC_MODE = 0x10010009u,   // graphic mode not on the card
    BP_ITEM_NOT_GROUP = 0x1001000Au,    // sub-services asked of an item
    BP_GROUP_EMPTY = 0x1001000Bu,       // the group has no sub-services
    BP_CODE_RANGE = 0x1001000Cu,        // group or item code out of range
    BP_NO_NAME = 0x1001000Du,           // name not found, or nothing in the walk
    BP_NO_LON_RANGE = 0x1001000Eu,      // no geographic record in the x range
    BP_NO_AREA_SITE = 0x1001000Fu,      // no site in the area
    BP_MORE = 0x10010010u,              // more results than the output could take
    BP_BAD_KIND1_HEADER = 0x10010011u,  // bad header of a kind 1 file
    BP_FILTERED = 0x10010012u,          // the site fails the qualifier filter
    BP_BAD_SIGNATURE = 0x10010013u,     // the file's signature does not match the kind
    BP_NOTHING = 0x10010014u,           // no data section, field or extra-data group
    BP_NO_ITEM_TABLE = 0x10010015u,     // table 11 absent
    BP_ABSENT = 0x10010017u,            // the site lacks the service, or a value is absent
    BP_NO_ITEM_FOR_TABLE = 0x10010020u, // no service item for the data table id
    BP_NO_MORE = 0x10010022u,           // no more entries
    BP_NOT_APPLICABLE = 0x10010023u,    // a value is marked not applicable
};

// A hard failure ends every loop over records.
constexpr bool bp_IsHardError(ERRORCODE e) {
    return (e & 0xF0000000u) == 0;
}

// --------------------------------------------------------------- filters
// SITE_QUALIFIER, GENERIC_SITE and the two station qualifiers come with the
// tide library's view of this database (chartinfo/tides/tc_external.h).
constexpr SITE_QUALIFIER VOID_QUALIFIER = 0;
constexpr SITE_QUALIFIER PORT = 1;
constexpr SITE_QUALIFIER POINT_OF_INTEREST = 2;
constexpr SITE_QUALIFIER LAKE_POND = 3;
constexpr SITE_QUALIFIER TOWN = 4;
constexpr SITE_QUALIFIER HUT = 7;
constexpr SITE_QUALIFIER STARTING_POINT = 8;
constexpr SITE_QUALIFIER RESORT = 9;
constexpr SITE_QUALIFIER PARK = 10;

typedef enum {
    VOID_SITES = 0,      // only sites with a main port
    PRIMARY_SITES = 1,   // only sites without a main port
    SECONDARY_SITES = 2, // only sites with a main port
    ALL_SITES = 3,
} SITE_TYPE;

// ------------------------------------------------------------- the handle

// One card table: begin address of its 12-byte header (0: absent), end
// address, record count and record size.
typedef struct tag_InfoTable {
    UINT32 BeginOfTabAddr;
    UINT32 EndOfTabAddr;
    SINT nrecords;
    SINT recordsize;
} INFOTABLE;

// A position in the name index: 0-based record numbers.
typedef struct tag_WalkInfoTable {
    SINT FirstIdx; // first record passing the filters
    SINT LastIdx;  // last record passing the filters
    SINT PrevIdx;  // where a backward page starts
    SINT NextIdx;  // where a forward page starts
} WALKINFOTABLE;

typedef struct tag_BPTable {
    SINT ChartId; // -1 after reset
    SITE_QUALIFIER SiteQual;
    SITE_TYPE SiteType;
    WALKINFOTABLE WalkNameInd;
    INFOTABLE BPDirTab; // its begin address is the base B of every offset
    INFOTABLE LangTab;
    INFOTABLE IconTab;
    INFOTABLE ItemTab;
    INFOTABLE GroupTab;
    INFOTABLE GeoIndTab;
    INFOTABLE NameIndTab;
    INFOTABLE SiteDataTab;
    INFOTABLE TokenTab;    // of the selected language
    INFOTABLE IconDataTab; // of the selected graphic mode
    INFOTABLE ItemToTableTab;
    INFOTABLE CommonDataTab;
    INFOTABLE TideStationDataTab;
    INFOTABLE CurrentStationDataTab;
    HARMONICINFOTABLE HarmonicInfoTable;
    UCHAR ucChartFormat; // file kind 1, 2 or 3
    UINT32 ulBPTableAddress;
    INFOTABLE Bp2Xf2DataTab;
    INFOTABLE ExternalFileNameDataTab;
    INFOTABLE FieldDescriptiveTab;
} BPTABLE;

// File kinds.
constexpr UCHAR BP_KIND_STANDALONE = 1; // a file with a header of its own
constexpr UCHAR BP_KIND_SECTION = 2;    // a section inside a vector chart file
constexpr UCHAR BP_KIND_BP2 = 3;        // the card's BP2 file
// The signature word of kinds 2 (at address 4) and 3 (its data header).
constexpr UINT32 BP_SIGNATURE = 0x081273ABu;

// BP_RANGE (tc_external.h), a run of name index or geographic index
// records: file addresses of the first and the end record, the end
// excluded for names and included for areas.

// South-west {x1, y1} and north-east {x2, y2} corners, map metres.
typedef struct {
    SLONG x1, y1, x2, y2;
} BP_AREA;

// The most slots a closest search keeps: larger counts are served as 50.
constexpr SINT BP_MAX_CLOSEST = 50;

// ----------------------------------------------------- directory (Bp_reset)
ERRORCODE bp_ResetBPTable(BPTABLE* table);
ERRORCODE bp_SetBluePagesStatus(BPTABLE* table, UCHAR kind, UINT32 address);
UCHAR bp_GetChartFormat(const BPTABLE* table);
// 0x80000000 when the file of that chart id carries the signature of the
// table's kind, else 0x10010013.
ERRORCODE bp_ChartPresence(const BPTABLE* table, SINT chart_id);
ERRORCODE bp_ReadBPTableAddr(BPTABLE* table, SINT chart_id);
ERRORCODE bp_SetLanguage(BPTABLE* table, SINT language);
// list: the count of languages, then per language its code, the characters
// of its name one a word and a zero word; capacity in words. 0x10010010
// when a language did not fit.
ERRORCODE bp_GetSupportedLanguage(BPTABLE* table, SLONG* list, SINT capacity);
ERRORCODE bp_SetGrphMode(BPTABLE* table, SINT mode);
// list: the count, then the modes; capacity in modes.
ERRORCODE bp_GetSupportedGrphMode(BPTABLE* table, SLONG* list, SINT capacity);
HARMONICINFOTABLE* bp_HarmonicInfoTable(BPTABLE* table);

// ------------------------------------------------- site filters (Bp_flags)
ERRORCODE bp_ConvertSiteQualifier(UINT16 flags, SITE_QUALIFIER* qualifier);
ERRORCODE bp_SetSiteFilters(BPTABLE* table, SITE_QUALIFIER qualifier, SITE_TYPE type,
                            WALKINFOTABLE* walk);
ERRORCODE bp_SetFilterQualifier(BPTABLE* table, SITE_QUALIFIER qualifier);
ERRORCODE bp_SelectSiteByType(BPTABLE* table, SINT port, SINT* pass);
ERRORCODE bp_GetPortsNumber(BPTABLE* table, SINT* count);
// all != 0: over every site, else over the sites passing the filter.
ERRORCODE bp_GetMaxSiteRange(BPTABLE* table, DOUBLE* range, SINT all);
ERRORCODE bp_GetMaxIconsRange(BPTABLE* table, DOUBLE* range);

// ----------------------------------------------------- site reads (Bp_reads)
// A port code is the 1-based number of a site's header record in table 10;
// a code outside 1 to its record count is refused with 0x10009.
ERRORCODE bp_GetPortHeaderPos(const BPTABLE* table, SINT port, UINT32* offset);
ERRORCODE bp_CalcPortCode(BPTABLE* table, UINT32 offset, SINT* port, SITE_QUALIFIER* qualifier);
ERRORCODE bp_GetPortFlag(BPTABLE* table, SINT port, UINT16* flags);
ERRORCODE bp_GetSiteQualifier(BPTABLE* table, SINT port, SITE_QUALIFIER* qualifier);
// At most length - 1 characters, always terminated.
ERRORCODE bp_GetPortName(BPTABLE* table, SINT port, char* buffer, SINT length);
ERRORCODE bp_GetPortCoord(BPTABLE* table, SINT port, POINT* point);
ERRORCODE bp_GetPortIconCoord(BPTABLE* table, SINT port, POINT* point);
ERRORCODE bp_GetPortNumItems(BPTABLE* table, SINT port, SINT* count);
ERRORCODE bp_GetMainPort(BPTABLE* table, SINT port, SINT* main);
// header: file address of the site's header record.
ERRORCODE bp_PortSupportItem(BPTABLE* table, UINT32 header, SINT item, SINT* flag);
ERRORCODE bp_PortSupportGroup(BPTABLE* table, UINT32 header, SINT group, SINT* flag);
ERRORCODE bp_GetSecondaryPortCodesByMainPortCode(BPTABLE* table, SINT main, BP_RANGE* range,
                                                 BOOL restart, SINT* list, SINT capacity);

// --------------------------------------------- name walk and search (Bp_query)
// Walk modes: 0 first page, 1 last page, 2 next page, 3 previous page.
ERRORCODE bp_SetNamePrevIdx(BPTABLE* table, SINT index, WALKINFOTABLE* walk);
ERRORCODE bp_SetNameNextIdx(BPTABLE* table, SINT index, WALKINFOTABLE* walk);
ERRORCODE bp_GetSiteCodesByNameIdx(BPTABLE* table, SINT mode, SINT* list, SINT capacity);
// Service type 1 names an item, any other a group.
ERRORCODE bp_GetAllPortCodesByService(BPTABLE* table, SINT mode, SINT type, SINT code, SINT* list,
                                      SINT capacity);
// Sites whose name begins with name (A-Z folded); a null range stands for
// the whole index. 0x10010010: call again with restart 0 to continue.
ERRORCODE bp_GetPortCodesByName(BPTABLE* table, const char* name, BOOLEAN first_only,
                                BP_RANGE* range, BOOLEAN restart, SINT* list, SINT capacity);
ERRORCODE bp_GetSiteCodesByName(BPTABLE* table, const char* name, BOOLEAN first_only,
                                WALKINFOTABLE* walk, SINT direction, SINT* list, SINT capacity);

// ------------------------------------------- closest sites and areas (Bp_geose)
// The n (at most 50) sites nearest to (x, y), nearest first; ties keep the
// order of the geographic index. The plain forms measure rhumb-line
// nautical miles (a site too far north or south to measure is passed
// over), the Smart forms squared map metres the short way round the world.
ERRORCODE bp_GetClosestPortCodes(BPTABLE* table, SLONG x, SLONG y, SINT* list, SINT n);
ERRORCODE bp_SmartGetClosestPortCodes(BPTABLE* table, SLONG x, SLONG y, SINT* list, SINT n);
ERRORCODE bp_GetPortCodesByService(BPTABLE* table, SLONG x, SLONG y, SINT type, SINT code,
                                   SINT* list, SINT n);
ERRORCODE bp_SmartGetPortCodesByService(BPTABLE* table, SLONG x, SLONG y, SINT type, SINT code,
                                        SINT* list, SINT n);
ERRORCODE bp_CheckSitesForService(BPTABLE* table, SINT type, SINT code);
ERRORCODE bp_GetPortCodesByArea(BPTABLE* table, BP_AREA* area, BOOL restart, BP_RANGE* range,
                                SINT* list, SINT capacity);
ERRORCODE bp_FindRangeAddrForLon(BPTABLE* table, BP_AREA* area, BP_RANGE* range);
ERRORCODE bp_ReadPortsForLat(BPTABLE* table, const BP_AREA* area, BP_RANGE* range, SINT* list,
                             SINT capacity);
ERRORCODE bp_LinearDistance(const POINT* from, const POINT* to, DOUBLE* distance);

// ------------------------------------------------ service data (Bp_serv)
ERRORCODE bp_GetItemId(BPTABLE* table, U16 data_table_id, U16* item);
ERRORCODE bp_CheckPortDataService(BPTABLE* table, SINT port_code, U16 item, U32* data_offset);
ERRORCODE bp_GetPortServiceDataInfo(BPTABLE* table, U16 item, U32 data_offset, U16* method,
                                    U16* length, U16* reference_kind, U32* reference);
// Copies at most capacity bytes of the record's data from position on; the
// buffer count is the number copied and position becomes the data length.
ERRORCODE bp_GetPortServiceDataOffset(BPTABLE* table, U16 item, U32 data_offset, U32* position,
                                      UC_BUFFER* buffer, SINT capacity);
ERRORCODE bp_GetPortServiceData(BPTABLE* table, U16 item, U32 data_offset, U32* length,
                                UC_BUFFER* buffer, SINT capacity);
ERRORCODE bp_GetCommonData(BPTABLE* table, U16 key, UC_BUFFER* buffer, SINT capacity);
ERRORCODE bp_ItemToDataPresence(BPTABLE* table);
ERRORCODE bp_GetServiceTableAddr(BPTABLE* table, U16 item, UINT32* address);
ERRORCODE bp_GetTableAddr(BPTABLE* table, U16 id, UINT32* address, SINT chart_id);
ERRORCODE bp_GetnCommonData(BPTABLE* table, U16 key, SINT skip, SINT capacity, UC_BUFFER* buffer);

// ------------------------------------- service catalogue and tree (BP_tree)
// A service is {type, code}: type 1 an item, type 0 a group.
typedef struct tag_PortServ {
    SINT ServCode; // 0 in the root
    SINT ServType; // 1 item, 0 group and root
    struct tag_PortServ* Children;
    struct tag_PortServ* Brothers;
} PORTSERV;

ERRORCODE bp_GetIconCode(BPTABLE* table, SINT type, SINT code, SINT* icon);
ERRORCODE bp_GetTokenCode(BPTABLE* table, SINT type, SINT code, SINT* token);
// At most length - 1 characters, always terminated.
ERRORCODE bp_GetToken(BPTABLE* table, SINT type, SINT code, char* buffer, SINT length);
// The icon into buffer (size bytes): U32 icon code, U32 byte count, bytes.
// 0x10010005 when the icon does not fit.
ERRORCODE bp_GetIcon(BPTABLE* table, SINT type, SINT code, UCHAR* buffer, SINT size);
ERRORCODE bp_GetStandardIcon(BPTABLE* table, SINT icon, UCHAR* buffer, SINT size);
ERRORCODE bp_GetItemsDown(BPTABLE* table, SINT group, SINT* list, SINT capacity);
ERRORCODE bp_GetGroupsDown(BPTABLE* table, SINT group, SINT* list, SINT capacity);
ERRORCODE bp_GetPrincipalItems(BPTABLE* table, SINT* list, SINT capacity);
ERRORCODE bp_GetPrincipalGroups(BPTABLE* table, SINT* list, SINT capacity);
ERRORCODE bp_GetAllSubServices(BPTABLE* table, SINT type, SINT group, SINT* list, SINT capacity);
ERRORCODE bp_GetAllPrincipalServices(BPTABLE* table, SINT* list, SINT capacity);
// Builds the site's service tree in nodes[0 .. capacity - 1] (node 0 the
// root); a tree of capacity c holds at most c - 1 nodes.
ERRORCODE bp_GetPortBPServices(BPTABLE* table, SINT port, PORTSERV* nodes, SINT capacity);
SINT bp_CreateItemPath(BPTABLE* table, PORTSERV* root, PORTSERV** next_free, SINT item, SINT* count,
                       SINT capacity);
PORTSERV* bp_VisitTree(PORTSERV* first, SINT type, SINT code);
ERRORCODE bp_GetPortPrincipalServices(const PORTSERV* root, SINT* list, SINT capacity);
ERRORCODE bp_GetPortSubServices(PORTSERV* root, SINT type, SINT code, SINT* list, SINT capacity);

// ------------------------------------------ descriptive fields (bp_psg3pub)
typedef enum tag_AttributeType {
    ATTRIB_INTEGER = 0,
    ATTRIB_FLOAT = 1,
    ATTRIB_UNSIGNED = 2,
    ATTRIB_IDNUMBER = 3,
    ATTRIB_STRING = 4,
    ATTRIB_SCHAR = 5,
    ATTRIB_UCHAR = 6,
} ATTRIBUTETYPE;

typedef union tag_attributeValue {
    SLONG SignedInteger;
    ULONG UnSignedInteger;
    FLOAT Float;
    UCHAR UnSignedChar;
    SCHAR SignedChar;
    UCHAR String[128];
} ATTRIBUTEVALUE;

typedef struct tag_OtherData {
    UCHAR AttributeName[128];
    ATTRIBUTETYPE AttributeType;
    SINT NoOfAttributeValues;
    ATTRIBUTEVALUE AttribValue[1];
} OTHERDATA;

// File addresses of a section: its first byte, its end and the next place
// to read (-1 as UINT32 when no section is current).
typedef struct {
    UINT32 uFirstHandle;
    UINT32 uEndHandle;
    UINT32 uNextHandle;
} SECTION_CONTEXT;

constexpr UINT32 BP_NO_SECTION = 0xFFFFFFFFu;

typedef struct {
    OTHERDATA OtherData;
    UINT16 uNextItemRecord;       // table 11 record the next section search starts at
    SECTION_CONTEXT DescSection;  // the site's values
    SECTION_CONTEXT FieldSection; // the field descriptors
} OTHERDATA_INFO;

ERRORCODE bp_GetOtherDataByName(BPTABLE* table, SINT port, const char* name, OTHERDATA* out);
ERRORCODE bp_GetOtherData(BPTABLE* table, SINT port, SINT first, OTHERDATA_INFO* info);
ERRORCODE bp_FillSectionContext(BPTABLE* table, SINT port, OTHERDATA_INFO* info);
ERRORCODE bp_FillOtherDataInfo(BPTABLE* table, SINT port, OTHERDATA_INFO* info);
ERRORCODE bp_FillSpecificOtherDataInfo(BPTABLE* table, SINT port, OTHERDATA_INFO* info,
                                       const char* name);
ERRORCODE bp_FillAttributeValue(BPTABLE* table, OTHERDATA_INFO* info, SINT type, SINT kind);
ERRORCODE bp_SkipAttributeValue(BPTABLE* table, OTHERDATA_INFO* info, SINT type, SINT kind);
ERRORCODE bp_GetTokenStringById(BPTABLE* table, SINT token, char* buffer, SINT length);
ERRORCODE bp_CheckValidDescTable(UINT32 id, SINT chart_id, UINT32 table_address, UINT16* number,
                                 SINT* found);

// ------------------------------- extra data and external files (bp_psg3priv)
typedef struct tag_XF2Data {
    UCHAR FileName[128];
    UCHAR S57Code;
    UINT32 UniqueID;
} XF2DATA;

enum { BP_XF2_BATCH = 10 };

typedef struct tag_ServiceData {
    UINT32 uNoOfEntites; // filled by the last call
    XF2DATA XF2Data[BP_XF2_BATCH];
} SERVICE_DATA;

typedef struct tag_Xf2_section_context {
    UINT32 uFirstHandle;     // start of the current group
    UINT32 uEndHandle;       // end of the site's section
    UINT32 uNextHandle;      // next entity to read
    UINT32 uNextEntityIndex; // entities of the current group already returned
    UINT16 uLastS57Code;
} XF2_SECTION_CONTEXT;

typedef struct tag_ServiceData_Info {
    SERVICE_DATA ServiceData;
    XF2_SECTION_CONTEXT ServiceContext;
} SERVICEDATA_INFO;

typedef struct tag_ExternFileName {
    UCHAR ExtFileName[128];
    SECTION_CONTEXT ServiceContext; // the site's service entries
} EXTERNALFILENAME_INFO;

// s57: 0 for every group. first: restart the context.
ERRORCODE bp_GetXF2ServiceData(BPTABLE* table, SINT port, UINT16 s57, SINT first,
                               SERVICEDATA_INFO* info);
ERRORCODE bp_getSpecificS57CodeData(BPTABLE* table, UINT16 s57, SERVICEDATA_INFO* info);
ERRORCODE bp_getAllS57CodeData(BPTABLE* table, SERVICEDATA_INFO* info);
ERRORCODE bp_GetExternFileName(BPTABLE* table, SINT port, SINT first, EXTERNALFILENAME_INFO* info);
// mode 0: by file number (1-based); other modes: by the offset of the u32
// holding the name's offset. buffer holds 128 bytes.
ERRORCODE bp_GetExtFileName(BPTABLE* table, UINT32 number, UCHAR* buffer, SINT mode);
