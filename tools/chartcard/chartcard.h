// Our writer of vector chart cards, for tests and fixtures: the record
// layer (header words, lengths of each width, links, deleted and group
// flags), the card signature, the map directory and map headers, and raw
// bytes at an address for damaged cards. Every value is written
// little-endian, field by field.
#pragma once

#include "chartcard_layers.h"
#include "scene_json.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace chartcard {

using BYTES = std::vector<uint8_t>;

constexpr uint32_t kChartSignature = 0x081273ABu;
constexpr uint32_t kEndOfChain = 0xFFFFFFFFu;
// The record at address 0 carries the signature: a word length puts its
// data, and so the signature, at address 4.
constexpr int kSignatureRecordType = 1;

// How one record is written. width 0 takes the smallest length field that
// holds the data's length; 3 writes width bits 3 (a 4-byte length).
struct RECORD_FORM {
    int width = 0; // 0, 1, 2, 4 or 3
    bool valid = true;
    bool group = false;
    int depth_unit = 0; // bits 8-10
};

// The header word, the length field and the data.
BYTES record(int type, const BYTES& data, const RECORD_FORM& form = {});
// A link record to address (kEndOfChain ends the chain).
BYTES link(uint32_t address, const RECORD_FORM& form = {});

void put_u16(BYTES* b, uint16_t v);
void put_u32(BYTES* b, uint32_t v);

struct MAP {
    uint16_t code = 0;
    int16_t type = 0;
    int32_t west = 0, south = 0, east = 0, north = 0; // Mercator metres
    uint16_t title = 0, notes = 0;
    int32_t resolution_x = 0, resolution_y = 0; // card coordinate units
    uint16_t usage = 0, limitations = 0;
    int32_t range_upper = 0, range_lower = 0;
    uint32_t spatial = 0, first_layer = 0;
    RECORD_FORM form;
    // When there are layers, first_layer is where the writer puts them.
    std::vector<LAYER> layers;
};

// A language of the card's texts: its two-letter code, whether its texts
// are 16-bit (UTF-16LE, else ISO 8859-1), and its texts by identifier
// (UTF-8 here), packed into resource records of at most per_record texts.
struct LANGUAGE {
    std::string code;
    bool unicode = false;
    std::map<int, std::string> texts;
    int per_record = 16;
};

// A photo of the aerial-photo index (Mercator metres, pixels, zoom levels,
// the file name in the card's photo folder).
struct PHOTO {
    int32_t west = 0, south = 0, east = 0, north = 0;
    int32_t resolution_x = 0, resolution_y = 0;
    int32_t upper = 0, lower = 0;
    std::string file;
    bool image = true; // the writer puts an image file in the folder
};

// A photo, or a group of items under its box.
struct PHOTO_ITEM {
    bool group = false;
    PHOTO photo;
    std::vector<PHOTO_ITEM> items;
};

// The 52 data bytes of a map header record.
BYTES map_header_data(const MAP& m);

// Bytes written over the card at an address after everything else.
struct RAW {
    uint32_t at = 0;
    BYTES bytes;
};

// A record placed in the top-level chain before the directory.
struct CHAIN_RECORD {
    int type = 0;
    BYTES data;
    RECORD_FORM form;
};

struct SCENE {
    uint32_t signature = kChartSignature;
    std::vector<CHAIN_RECORD> before_directory;
    // The chain reaches the directory through a link record.
    bool directory_via_link = false;
    RECORD_FORM directory_form;
    std::vector<MAP> maps;
    std::vector<LANGUAGE> languages; // a language directory when not empty
    bool port_directory = false;
    std::vector<uint32_t> ports;
    // A photo index card instead of a vector chart (its signature, a
    // section record, a directory record and the chain of photos).
    bool photo_card = false;
    std::vector<PHOTO_ITEM> photos;
    std::vector<RAW> raw;
};

constexpr uint32_t kPhotoSignature = 0x1103EF70u;

// The photos of a photo card whose images the writer makes, in order.
std::vector<const PHOTO*> photo_images(const SCENE& scene);
// A small image file for a photo (a portable grey map of its pixel size,
// at most 64 by 64).
BYTES photo_image(const PHOTO& p);
// UTF-8 text as ISO 8859-1 bytes or UTF-16LE; throws for a character the
// form cannot hold.
BYTES encode_text(const std::string& utf8, bool unicode);

// The card's bytes.
BYTES write_card(const SCENE& scene);

// A scene from its JSON text (see chartcard.cpp for the keys); throws
// std::runtime_error with the fault.
SCENE parse_scene(const std::string& json);

// Degrees to the chart's Mercator metres (the sphere of radius 6,378,388 m
// with its latitude correction), as the unit converts them.
int32_t easting_of(double lon);
int32_t northing_of(double lat);

} // namespace chartcard
