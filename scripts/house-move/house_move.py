#!/usr/bin/env python3
"""A folder per library: moves every korvid library's sources and headers
into a folder of its own under src/ and rewrites every reference.

Deterministic and re-runnable: it reads the libraries from CMake itself (a
configure run into a scratch folder, with a deferred call that writes each
korvid_library's sources, source folder and link line), so it works on any
later tree. On a tree already moved it finds every folder holding one
library and moves nothing (it still rewrites src/README.md's map).

Run it in a checkout (the check commit, which adds the map's test, before
it): `python3 house_move.py`, then `git commit`: it leaves every move and
rewrite staged. It needs cmake and what the project's configure finds
(tests, benchmarks and fuzzing off), universal-ctags and python3; about ten
seconds. A source or header that a change made before the move added to a
folder that now holds only library folders (chart/t_x.cpp listed for
korvid_chart) is moved into its library's folder on a later run.

Usage: house_move.py [--repo DIR] [--plan] [--no-git]
  --repo DIR  the checkout (default: the current folder)
  --plan      print what would move and why, change nothing
  --no-git    move with os.rename instead of git mv (a tree that is no checkout)

What it does:
 1. reads the CMake library definitions (configure into a scratch folder);
 2. computes the new place of every .cpp/.c/.h of src/: a folder that holds
    the sources of one library stays; in a folder of several libraries
    each library gets a subfolder (SUBFOLDERS below, else a name derived
    from the library's); a header goes with the library that defines what
    it declares: its same-stem .cpp, else the library whose sources define
    its functions and variables (universal-ctags), else the library whose
    sources include it most; a folder's .cmake file that lists sources goes
    with their library;
 3. git mv's each file;
 4. rewrites every reference to an old path in every tracked text file
    ("chart/t_chart_pool.h", "src/chart/t_chart_pool.cpp", ...), and in
    the CMake files of src/ the names relative to their folder
    (t_chart_pool.cpp -> pool/t_chart_pool.cpp, a GLOB of the folder's
    *.cpp -> */*.cpp, include(net.cmake) -> include(runtime/net.cmake));
 5. CMake source lists stay in the folder's CMakeLists.txt, with paths
    relative to it (pool/t_chart_pool.cpp);
 6. writes the map of the libraries in src/README.md (name, folder, floor,
    purpose).
"""
import argparse
import collections
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The subfolder of each library in a folder of several libraries: the
# folder's name and the subfolder's read as the library's name or purpose.
SUBFOLDERS = {
    # accessory/
    "korvid_accessory_frame": "frame",
    "korvid_accessory": "bus",
    # autopilot/
    "korvid_autopilot_common": "common",
    "korvid_autopilot_client": "client",
    "korvid_autopilot_navquery": "navquery",
    "korvid_autopilot_link": "link",
    "korvid_autopilot": "task",
    # chart/
    "korvid_chart_access": "access",
    "korvid_chart_3d_view": "3d_view",
    "korvid_chart_pool": "pool",
    "korvid_chart": "views",
    "korvid_chart_task": "task",
    "korvid_chart_overlay_render": "overlay_render",
    "korvid_chart_overlay": "overlay",
    "korvid_chart_weather": "weather",
    # chartinfo/ (tides/ and html/ are folders of their own already)
    "korvid_chartinfo": "ports",
    "korvid_pilotbook": "pilotbook",
    # core/
    "korvid_nvram_slots": "nvram_slots",
    "korvid_core": "runtime",
    # ethernet/ (items/ is a folder of its own already)
    "korvid_ethernet_update_wire": "update_wire",
    "korvid_ethernet": "task",
    # host/
    "korvid_host_base": "base",
    "korvid_station_filter": "station_filter",
    "korvid_host": "devices",
    # nav/
    "korvid_nav": "maths",
    "korvid_nav_share_wire": "share_wire",
    "korvid_navnote": "note",
    "korvid_navengine": "engine",
    # navstore/
    "korvid_nav_codec": "codec",
    "korvid_navstore": "store",
    # nmea/ (framing/ and ais/ are folders of their own already)
    "korvid_nmea_sentences": "sentences",
    "korvid_nmea_net_wire": "net_wire",
    "korvid_nmea": "task",
    # platform/
    "korvid_station_commands": "station_commands",
    "korvid_mmc_profile": "profile_text",
    "korvid_movinand_inf": "movinand_inf",
    "korvid_mmc_previews": "previews",
    "korvid_mmc_record_parse": "record_parse",
    "korvid_mmc_update_trailer": "update_trailer",
    "korvid_mmc_image_read": "image_read",
    "korvid_platform": "services",
    # radar/
    "korvid_radar_proto": "proto",
    "korvid_radar_image": "image",
    "korvid_radar_client": "client",
    "korvid_radar_share": "share",
    "korvid_radar": "tasks",
    # sonar/
    "korvid_sonar_client": "client",
    "korvid_sonar_wire": "wire",
    "korvid_temp_wire": "temp_wire",
    "korvid_sonar_sim_record": "sim_record",
    "korvid_sonar_signal": "signal",
    "korvid_sonar": "tasks",
    # ui/
    "korvid_pos_script": "pos_script",
    "korvid_alarm_wire": "alarm_wire",
    "korvid_ui": "framework",
    "korvid_ui_client": "client",
    # unitlink/
    "korvid_unitlink_regs": "regs",
    "korvid_unitlink_client": "client",
    "korvid_unitlink": "task",
    # weather/
    "korvid_weather_decode": "decode",
    "korvid_weather": "tasks",
    # wpmanager/
    "korvid_wpmanager_client": "client",
    "korvid_wpmanager_names": "names",
    "korvid_wpmanager": "window",
}

# What each library is for, one line, after the comment above its
# korvid_library call (a library missing here gets the first sentence of
# that comment).
PURPOSES = {
    "korvid_accessory_frame": "The accessory bus framing (bytes in, frames out), the downrigger link unit's register map and the barometer's registers with the trend's arithmetic.",
    "korvid_accessory": "The accessory bus: the link task, register helpers and firmware download, the bus manager with its test page and messages, and the accessories' screens.",
    "korvid_autopilot_common": "What the navigation store and engine need of the autopilot link: the recorded-path identity (SHA-1) and the autopilot's software versions.",
    "korvid_autopilot_client": "What every other task calls of the autopilot link: the command mails, the events it hands the navigation task, the link's navigation state and its queries.",
    "korvid_autopilot_navquery": "The reach of a stored waypoint or recorded path, which reads the navigation store.",
    "korvid_autopilot_link": "The autopilot link's cipher, name conversion and message codec, the navigation records' conversion and the route merge, as plain data.",
    "korvid_autopilot": "The trolling-motor autopilot link task.",
    "korvid_chart_access": "The card access of the chart libraries: chart-file table and block cache, port-service and tide reads, polygon clipping of area fills.",
    "korvid_chart_3d_view": "The 3D view stack, camera, projection and clipping, and the 3D chart task's bookkeeping that needs no kernel.",
    "korvid_chart_pool": "What the tasks below the chart task call of it: the image pool and its borrowed memory, the declutter timer, the lake and live-chart card instance.",
    "korvid_chart": "The chart set-up, view chooser, layer lists and settings, and the chart panes: background render, view layer, orientation, scale bar, notices, grid, readout boxes.",
    "korvid_chart_task": "The chart task itself: its loop, mails, the set-up sequence and the background render.",
    "korvid_chart_overlay_render": "The navigation overlay renderers: boat, routes and tracks, waypoints, rings and flags, AIS targets and alarm rings, recorded paths.",
    "korvid_chart_overlay": "The overlay driver of chart panes and the radar picture, which decides what is drawn in which order, and the active target's name.",
    "korvid_chart_weather": "The weather panes' overlay (boat and weather cities) and their INFO key.",
    "korvid_chartinfo": "The port-services database of chart cards.",
    "korvid_pilotbook": "The pilot-book viewer: its task and its pane.",
    "korvid_chartinfo_tides": "The tide and current library of chart cards.",
    "korvid_html": "The pilot book's page toolkit: page files, the HTML parser's call-backs, the page model, layout, drawing and searches.",
    "korvid_nvram_slots": "The settings store's bitmap and value slots as bytes, decoded below the kernel.",
    "korvid_core": "Core runtime: the task kernel, the allocator, logging and fatal errors, settings, files, and the network message layer.",
    "korvid_ethernet_update_wire": "The bytes of accessory updates: update file heads, the gateway's and the autopilot's messages, the offer URLs.",
    "korvid_ethernet_items": "The item packets of the data-item broadcasts: datagram in, item out.",
    "korvid_ethernet": "Ethernet networking: address and unit name, service discovery client, network sources and remote connections, data-item broadcasts, accessory updates.",
    "korvid_graphics": "The 2D drawing library, the colour table and the icon run-length code, with the generated fonts, icons and texts.",
    "korvid_graphics_qv": "The fixed-point 3D renderer and its OpenGL ES 2.0 tile path, with the EGL and shader set-up.",
    "korvid_graphics_raster": "The raster library: graphic contexts, lines, fills, text and rotation for the chart code, with its built-in fonts.",
    "korvid_host_base": "What the core needs of the host board: the path mapping, the scheduling switch, the command runner, the interface lookup.",
    "korvid_station_filter": "The filter of the factory test station's command lines: a line in, the words of a permitted command out.",
    "korvid_host": "The host board's device emulations, which stand in for the unit's hardware on a PC.",
    "korvid_jpeg2000": "The JPEG 2000 decoder.",
    "korvid_lakechart": "Lake chart library: file layer and cache, image tiles, bitmaps and palettes, UTM, lake list, render entry, chart objects, tracks and contour following.",
    "korvid_n2k": "NMEA 2000 instrument data: items and catalogue, sources and data store, alarms, the instrument views and the NMEA 2000 GPS adaptor.",
    "korvid_nav": "The navigation maths: geodesy, datums, magnetic variation, geometry, positions and track arithmetic.",
    "korvid_nav_share_wire": "Waypoint sharing's payloads: their descriptors for the serializer and a received slice's records.",
    "korvid_navnote": "Navigation notes, which the platform tasks show too.",
    "korvid_navengine": "The navigation engine: its task and once-a-second step, the simulator, current track and route, travel, arrival, man overboard, alarms and notes.",
    "korvid_nav_codec": "The stored forms of the navigation records, field by field: bytes in, records out.",
    "korvid_navstore": "Navigation data store: records, flash files, journal, operations, queries.",
    "korvid_nmea_sentences": "The NMEA sentence table and its parsers, and the readers of the binary frames: a checked frame in, settings and link records out.",
    "korvid_nmea_net_wire": "What units say to each other to share GPS: the payloads, bytes in, records out.",
    "korvid_nmea": "NMEA 0183, GPS and AIS: the NMEA task.",
    "korvid_ais": "The AIS library: VDM decoding, the message reader, target fields, the target pool with its collision values, the MMSI country table.",
    "korvid_nmea_framing": "The receive framing of serial NMEA sources and their checksum rules, and the wireless remote dongle's sentences.",
    "korvid_station_commands": "The serial command language of PC Connect and the factory test, and the XMODEM receiver's block rules.",
    "korvid_mmc_profile": "The text of a card's profile file: a record in, text out and back.",
    "korvid_movinand_inf": "The flash chart store's control file from a card, read alone.",
    "korvid_mmc_previews": "The review's previews from a card (a screenshot's preview file, a recording's header), read alone.",
    "korvid_mmc_record_parse": "A recording's ping records from a card, read alone.",
    "korvid_mmc_update_trailer": "The trailer of an update file from a card, read alone.",
    "korvid_mmc_image_read": "Card pictures (PNG and BMP) into a screen bitmap, read alone.",
    "korvid_platform": "Platform services: drivers, the host layer and the platform tasks with their client calls.",
    "korvid_radar_proto": "The radar sensor's command frames, its datagrams and the range tables: bytes in, records out.",
    "korvid_radar_image": "The picture steps of the radar image task.",
    "korvid_radar_client": "The radar view's calls that the user interface, the platform and the navigation make.",
    "korvid_radar_share": "What the radar master and its clients say to each other: payload descriptors and key sets.",
    "korvid_radar": "The radar tasks: the server, the image task, and the view task with its menus and picture.",
    "korvid_sonar_client": "The sonar's client library: the coprocessor frame codec, the transducer table and the slots the engine and the Ethernet task hand their calls through.",
    "korvid_sonar_wire": "What shared sonar carries between units: the ping image of the stream and the sonar service's payloads.",
    "korvid_temp_wire": "What units say of their water temperatures: the payloads and the check of a received reading.",
    "korvid_sonar_sim_record": "The sonar simulator's recording, record by record: bytes in, pings out and back.",
    "korvid_sonar_signal": "The per-ping signal code that reads what the coprocessor sends: gain, return filters, resampler, bottom finder, fish scan.",
    "korvid_sonar": "Sonar: the ping, processing, history and temperature tasks with the signal code they drive (transmit cycles, matched filter, noise, grayscale, depth alarms, transducer menus) and the simulator.",
    "korvid_terrain": "The terrain dataset library: dataset files, tile search and life cycle, block cache, camera, mesh refinement and surface queries.",
    "korvid_iit": "The photo image toolkit of the terrain datasets.",
    "korvid_pos_script": "The store demo's script text from a card: lines, words and the commands that only move the interpreter.",
    "korvid_alarm_wire": "The alarm message units of a network exchange: bytes in, a record out.",
    "korvid_ui": "The user-interface framework: layers and the view task, view-key and preset tasks, key routing, menus, dialogs, readouts, alarms, start-up.",
    "korvid_ui_client": "The client calls every task makes of the user interface, and the draw helpers of dialogs, menu controls, fonts and the date editor.",
    "korvid_unitlink_regs": "The gateway's register encoding and the sharing rules that need no task: values in, registers out.",
    "korvid_unitlink_client": "The calls the navigation code makes of the gateway link and the navigation link task, and the link's alarm and feedback messages.",
    "korvid_unitlink": "The gateway link task and the firmware it carries for the gateway.",
    "korvid_vchart": "Vector chart library: the card reader, zoom and view, layers and S-57 tables, features, searches, the plotter and the object texts.",
    "korvid_weather_decode": "The decoding of what the satellite weather receiver delivers: bytes in, values out.",
    "korvid_weather": "Satellite weather: the data task with its cache and renderer, and the weather view task with its tiles, overlay, legends and screens.",
    "korvid_wpmanager_client": "The name editors' alphabet stepping and the dialogs' drawing elements other screens draw with.",
    "korvid_wpmanager_names": "The default names of new items, which the store and the engine take too.",
    "korvid_wpmanager": "The waypoint manager's window: the group tree, sorting, keys, menus and selection, the information panel, chart preview and edit window.",
}

SOURCE_SUFFIXES = (".cpp", ".c")
HEADER_SUFFIXES = (".h",)

# The deferred call that writes each korvid library as CMake has it, once
# every folder is read.
DUMP_CMAKE = r"""
function(house_move_dump)
  get_property(libs GLOBAL PROPERTY KORVID_LIBRARIES)
  set(out "")
  foreach(lib IN LISTS libs)
    get_target_property(srcs ${lib} SOURCES)
    get_target_property(dir ${lib} SOURCE_DIR)
    get_target_property(links ${lib} LINK_LIBRARIES)
    string(APPEND out "${lib}\t${dir}\t${srcs}\t${links}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/house_move_libraries.tsv "${out}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL house_move_dump)
"""


def fail(message):
    print(f"house_move: {message}", file=sys.stderr)
    sys.exit(1)


class Library:
    def __init__(self, name, cmake_dir, sources, links):
        self.name = name
        self.cmake_dir = cmake_dir  # src-relative folder of the CMakeLists.txt defining it
        self.sources = sources  # src-relative paths of its sources in src/
        self.links = links  # korvid libraries on its link line
        self.folder = None  # src-relative folder now
        self.new_folder = None


def read_libraries(repo):
    """{name: Library} from a configure run of the checkout."""
    src = os.path.join(repo, "src")
    scratch = tempfile.mkdtemp(prefix="house_move_")
    try:
        dump = os.path.join(scratch, "dump.cmake")
        with open(dump, "w") as f:
            f.write(DUMP_CMAKE)
        build = os.path.join(scratch, "build")
        cmd = ["cmake", "-S", repo, "-B", build, "-DKORVID_BUILD_TESTS=OFF", "-DKORVID_BUILD_BENCH=OFF",
               "-DKORVID_BUILD_FUZZ=OFF", "-DKORVID_CCACHE=OFF", "-DKORVID_LINKER=",
               f"-DCMAKE_PROJECT_TOP_LEVEL_INCLUDES={dump}"]
        if shutil.which("ninja"):
            cmd[1:1] = ["-G", "Ninja"]
        run = subprocess.run(cmd, capture_output=True, text=True)
        if run.returncode != 0:
            fail("cmake configure failed:\n" + run.stdout[-3000:] + run.stderr[-3000:])
        with open(os.path.join(build, "house_move_libraries.tsv")) as f:
            lines = f.read().splitlines()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    libs = {}
    for line in lines:
        name, cmake_dir, sources, links = line.split("\t")
        cmake_dir = os.path.normpath(cmake_dir)
        rel_sources = []
        for s in sources.split(";"):
            if not s or "$<" in s:
                continue
            path = os.path.normpath(os.path.join(cmake_dir, s))
            rel = os.path.relpath(path, src)
            if rel.startswith("..") or not os.path.isfile(path):
                continue  # generated in the build folder
            rel_sources.append(rel)
        link_names = sorted(set(re.findall(r"\bkorvid_\w+", links)) - {name})
        libs[name] = Library(name, os.path.relpath(cmake_dir, src), sorted(rel_sources), link_names)
    return libs


def floors(libs):
    """{name: floor}: 0 for a library linking no korvid library, else one
    above the highest it links."""
    out = {}

    def floor(name, seen=()):
        if name in out:
            return out[name]
        if name in seen:
            fail("a cycle in the link lines through " + name)
        deps = [d for d in libs[name].links if d in libs]
        out[name] = 0 if not deps else 1 + max(floor(d, seen + (name,)) for d in deps)
        return out[name]

    for name in libs:
        floor(name)
    return out


def derived_subfolder(lib, folder):
    """A subfolder name for a library the table does not know: its name
    without korvid_ and without the folder's name in front."""
    base = lib[len("korvid_"):] if lib.startswith("korvid_") else lib
    top = os.path.basename(folder)
    for prefix in (top + "_", top):
        if base.startswith(prefix) and len(base) > len(prefix):
            return base[len(prefix):].lstrip("_")
    return base


def ctags(repo, paths):
    """The ctags JSON records of the src-relative paths."""
    if not paths:
        return []
    out = []
    chunk = 400
    for i in range(0, len(paths), chunk):
        run = subprocess.run(["ctags", "--output-format=json", "--kinds-C++=+px", "--fields=+KZs",
                              "--language-force=C++", "-f", "-"] + paths[i:i + chunk],
                             cwd=os.path.join(repo, "src"), capture_output=True, text=True, check=True)
        for line in run.stdout.splitlines():
            try:
                out.append(json.loads(line))
            except ValueError:
                pass
    return out


INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def plan(repo, libs):
    """(moves {old src-relative: new}, notes [str])."""
    src = os.path.join(repo, "src")
    notes = []
    by_folder = collections.defaultdict(list)
    for lib in libs.values():
        # Its folder holds most of its sources (a tie: the deepest); a source
        # elsewhere (one a change made before the move added to the old
        # folder) joins them.
        counts = collections.Counter(os.path.dirname(s) for s in lib.sources)
        if not counts:
            fail(f"{lib.name}: no source in src/")
        lib.folder = sorted(counts, key=lambda d: (-counts[d], -d.count("/"), d))[0]
        if len(counts) > 1:
            notes.append(f"{lib.name}: sources outside {lib.folder} join it: "
                         + ", ".join(s for s in lib.sources if os.path.dirname(s) != lib.folder))
        by_folder[lib.folder].append(lib.name)
    source_owner = {}
    for lib in libs.values():
        for s in lib.sources:
            if s in source_owner:
                fail(f"{s} is a source of {source_owner[s]} and {lib.name}")
            source_owner[s] = lib.name
    taken = set(by_folder)
    split = {}
    for folder, names in sorted(by_folder.items()):
        if len(names) == 1:
            libs[names[0]].new_folder = folder
            continue
        split[folder] = sorted(names)
        subs = {}
        for name in sorted(names):
            sub = SUBFOLDERS.get(name)
            if sub is None:
                sub = derived_subfolder(name, folder)
                notes.append(f"{name}: no subfolder in the table, derived {folder}/{sub}")
            new = f"{folder}/{sub}"
            if sub in subs or new in taken or os.path.exists(os.path.join(src, new)):
                fail(f"{name}: subfolder {new} is taken")
            subs[sub] = name
            libs[name].new_folder = new
    moves = {}
    for lib in libs.values():
        for s in lib.sources:
            if os.path.dirname(s) != lib.new_folder:
                moves[s] = f"{lib.new_folder}/{os.path.basename(s)}"
    # The libraries a header of a folder may go to: a split folder's own; in a
    # folder that is no library's but holds library folders below it (a
    # header a change made before the move added to the old folder), those.
    homes = {lib.new_folder for lib in libs.values()}
    candidates = {}
    for d, _, fs in os.walk(src):
        folder = os.path.relpath(d, src)
        if not any(f.endswith(HEADER_SUFFIXES) for f in fs):
            continue
        if folder in split:
            candidates[folder] = split[folder]
        elif folder not in homes:
            below = sorted(n for n, l in libs.items() if l.new_folder.startswith(folder + "/"))
            if below:
                candidates[folder] = below
    headers = sorted(
        f"{folder}/{f}" for folder in candidates for f in os.listdir(os.path.join(src, folder))
        if f.endswith(HEADER_SUFFIXES) and os.path.isfile(os.path.join(src, folder, f)))
    all_files = sorted(
        os.path.relpath(os.path.join(d, f), src) for d, _, fs in os.walk(src) for f in fs
        if f.endswith(SOURCE_SUFFIXES + HEADER_SUFFIXES))
    # Who defines what: (scope, name) -> libraries whose sources define it.
    defined = collections.defaultdict(set)
    for tag in ctags(repo, sorted(source_owner)):
        if tag.get("_type") != "tag" or tag.get("kind") not in ("function", "variable"):
            continue
        if tag.get("scopeKind") in ("function",):
            continue
        defined[(tag.get("scope"), tag["name"])].add(source_owner[tag["path"]])
    declared = collections.defaultdict(set)
    for tag in ctags(repo, headers):
        if tag.get("_type") != "tag" or tag.get("kind") not in ("prototype", "externvar", "variable"):
            continue
        if tag.get("scopeKind") in ("function",):
            continue
        declared[tag["path"]].add((tag.get("scope"), tag["name"]))
    # Who includes what: {included: {includer: count}}.
    included_by = collections.defaultdict(collections.Counter)
    for f in all_files:
        with open(os.path.join(src, f), encoding="utf-8", errors="replace") as fh:
            text = fh.read()
        for inc in INCLUDE_RE.findall(text):
            included_by[inc][f] += 1
    fl = floors(libs)
    owners = {}
    whys = {}
    pending = []
    for h in headers:
        folder = os.path.dirname(h)
        stem = os.path.splitext(os.path.basename(h))[0]
        for suffix in SOURCE_SUFFIXES:
            same = f"{folder}/{stem}{suffix}"
            if same in source_owner:
                owners[h], whys[h] = source_owner[same], None
                break
        if h in owners:
            continue
        count = collections.Counter()
        for key in declared.get(h, ()):
            for lib in defined.get(key, ()):
                count[lib] += 1
        if count:
            best = max(count.values())
            top = sorted(n for n, c in count.items() if c == best)
            if len(top) == 1:
                owners[h] = top[0]
                whys[h] = f"defines {best} of its {len(declared[h])} declarations"
                if len(count) > 1:
                    whys[h] += " (" + ", ".join(f"{n} {c}" for n, c in count.most_common()) + ")"
                continue
        pending.append(h)

    def owner_of(f):
        if f in source_owner:
            return source_owner[f]
        if f in owners:
            return owners[f]
        folder = os.path.dirname(f)
        names = by_folder.get(folder)
        if f.endswith(HEADER_SUFFIXES) and names and len(names) == 1:
            return names[0]
        return None

    def largest(folder):
        return sorted(candidates[folder], key=lambda n: (-len(libs[n].sources), n))[0]

    # Else, of the libraries of its folder, the one whose files include it
    # most: their sources, and the headers already placed (a header
    # included only by headers not yet placed waits for them). A tie goes
    # to the lowest floor (the others can include from below), then the
    # name. A header none of them includes (a subsystem's types for other
    # subsystems) goes with the folder's largest library.
    while pending:
        progress = False
        for h in list(pending):
            folder = os.path.dirname(h)
            count = collections.Counter()
            unknown = 0
            for f, n in included_by.get(h, {}).items():
                o = owner_of(f)
                if o is None:
                    if f in pending:
                        unknown += n
                    continue
                if o in candidates[folder]:
                    count[o] += n
            if unknown and not count:
                continue
            if count:
                best = max(count.values())
                top = sorted((n for n, c in count.items() if c == best), key=lambda n: (fl[n], n))
                owners[h] = top[0]
                whys[h] = "included most by " + ", ".join(f"{n} {c}" for n, c in count.most_common())
            else:
                owners[h] = largest(folder)
                whys[h] = "none of its folder's libraries includes it: the folder's largest library"
            pending.remove(h)
            progress = True
        if not progress:
            # Headers that include only each other: the first by name.
            h = pending.pop(0)
            owners[h] = largest(os.path.dirname(h))
            whys[h] = "only headers not yet placed include it: the folder's largest library"
    for h in headers:
        moves[h] = f"{libs[owners[h]].new_folder}/{os.path.basename(h)}"
        if whys[h]:
            notes.append(f"{h} -> {moves[h]}: {whys[h]}")
    # The .cmake files of a split folder that list one library's sources.
    for folder in split:
        for f in sorted(os.listdir(os.path.join(src, folder))):
            if not f.endswith(".cmake"):
                continue
            with open(os.path.join(src, folder, f)) as fh:
                text = fh.read()
            owners = {source_owner.get(f"{folder}/{n}") for n in
                      re.findall(r"\$\{CMAKE_CURRENT_LIST_DIR\}/([\w.+-]+)", text)} - {None}
            if len(owners) == 1:
                owner = owners.pop()
                moves[f"{folder}/{f}"] = f"{libs[owner].new_folder}/{f}"
            else:
                notes.append(f"{folder}/{f} stays: it lists the sources of {len(owners)} libraries")
    # What stays in a split folder besides its CMakeLists.txt.
    for folder in split:
        for f in sorted(os.listdir(os.path.join(src, folder))):
            p = f"{folder}/{f}"
            if os.path.isfile(os.path.join(src, p)) and p not in moves and f != "CMakeLists.txt":
                notes.append(f"{p} stays: no library's source")
    return moves, notes


def git_files(repo):
    out = subprocess.run(["git", "ls-files", "-z"], cwd=repo, capture_output=True, check=True).stdout
    return sorted(f for f in out.decode().split("\0") if f)


def apply_moves(repo, moves, use_git):
    """Moves each file: one git mv per destination folder."""
    src = os.path.join(repo, "src")
    by_dest = collections.defaultdict(list)
    for old, new in sorted(moves.items()):
        by_dest[os.path.dirname(new)].append(old)
    for dest, olds in sorted(by_dest.items()):
        os.makedirs(os.path.join(src, dest), exist_ok=True)
        for i in range(0, len(olds), 200):
            part = olds[i:i + 200]
            if use_git:
                subprocess.run(["git", "mv"] + [f"src/{o}" for o in part] + [f"src/{dest}/"],
                               cwd=repo, check=True)
            else:
                for o in part:
                    os.rename(os.path.join(src, o), os.path.join(src, dest, os.path.basename(o)))


TOKEN_RE = re.compile(
    r"(?:(?P<var>\$\{CMAKE_CURRENT_(?:LIST|SOURCE)_DIR\}/)|(?P<other>(?<=\}/))|(?<![\w.+/-]))"
    r"(?P<path>[\w.+-]+(?:/[\w.+-]+)*|\*\.(?:cpp|c|h))")


def is_cmake(path):
    return os.path.basename(path) == "CMakeLists.txt" or path.endswith(".cmake")


def rewrite_text(text, file_new, file_old, moves, split_folders, repo):
    """The text of the tracked file file_new (repo-relative; file_old its
    path before the move) with every reference to a moved file of src/ made
    to its new path."""
    file_dir = os.path.dirname(file_new)
    cmake_src = is_cmake(file_new) and file_old.startswith("src/")
    if cmake_src:
        list_dir_old = os.path.dirname(file_old)[len("src/"):]
        list_dir_new = os.path.dirname(file_new)[len("src/"):]
        # A .cmake file moved into a library's folder is included by the
        # CMakeLists.txt of the folder it came from, whose CMAKE_CURRENT_SOURCE_DIR
        # it shares.
        source_dir = list_dir_old

    def relative_move(base_old, base_new, token):
        path = os.path.normpath(os.path.join(base_old, token))
        if path not in moves:
            return None
        return os.path.relpath(moves[path], base_new)

    def replace(m):
        var, token = m.group("var"), m.group("path")
        if m.group("other") is not None:
            # After another variable's folder (${CMAKE_SOURCE_DIR}/src/...):
            # only a path with src/ in it.
            if not (token.startswith("src/") or "/src/" in token):
                return m.group(0)
        elif cmake_src:
            if token.startswith("*."):
                if var and "SOURCE" in var and source_dir in split_folders:
                    return f"{var}*/{token}"
                if var and "LIST" in var and list_dir_old in split_folders and list_dir_old == list_dir_new:
                    return f"{var}*/{token}"
                return m.group(0)
            if var and "LIST" in var:
                new = relative_move(list_dir_old, list_dir_new, token)
                return m.group(0) if new is None else var + new
            new = relative_move(source_dir, source_dir, token)
            if new is not None:
                return (var or "") + new
            if var:
                return m.group(0)
        if token.startswith("*."):
            return m.group(0)
        # A path relative to src/, alone or after a src/ of its own.
        if token.startswith("src/"):
            prefix, rel = "src/", token[4:]
        elif "/src/" in token:
            cut = token.rindex("/src/") + 5
            prefix, rel = token[:cut], token[cut:]
        else:
            prefix, rel = "", token
        if rel not in moves:
            return m.group(0)
        if not prefix and os.path.isfile(os.path.join(repo, file_dir, token)):
            return m.group(0)  # a file beside the referring one
        return (var or "") + prefix + moves[rel]

    return TOKEN_RE.sub(replace, text)


def rewrite_references(repo, moves, renamed):
    """Rewrites every tracked text file; renamed maps a repo-relative path
    after the move to the one before. Returns the changed files."""
    split_folders = {os.path.dirname(old) for old in moves}
    changed = []
    for f in git_files(repo):
        path = os.path.join(repo, f)
        if not os.path.isfile(path) or os.path.islink(path):
            continue
        with open(path, "rb") as fh:
            data = fh.read()
        if b"\0" in data:
            continue
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError:
            continue
        new = rewrite_text(text, f, renamed.get(f, f), moves, split_folders, repo)
        if new != text:
            with open(path, "w", encoding="utf-8", newline="") as fh:
                fh.write(new)
            changed.append(f)
    return changed


def purpose(lib, repo):
    if lib.name in PURPOSES:
        return PURPOSES[lib.name]
    # The first sentence of the comment above the korvid_library call.
    for d, _, fs in os.walk(os.path.join(repo, "src")):
        for f in fs:
            if not is_cmake(f):
                continue
            lines = open(os.path.join(d, f), encoding="utf-8").read().split("\n")
            for i, line in enumerate(lines):
                if re.match(r"\s*korvid_library\(\s*" + re.escape(lib.name) + r"\b", line):
                    j = i - 1
                    while j >= 0 and not lines[j].strip().startswith("#") and lines[j].strip() \
                            and "korvid_library(" not in lines[j]:
                        j -= 1
                    block = []
                    while j >= 0 and lines[j].strip().startswith("#"):
                        block.insert(0, lines[j].strip().lstrip("#").strip())
                        j -= 1
                    text = " ".join(b for b in block if b)
                    m = re.match(r"(.+?\.)(\s|$)", text)
                    return (m.group(1) if m else text) or "(no comment above its korvid_library call)"
    return "(no comment above its korvid_library call)"


README_HEAD = """# The source tree

Each korvid library (`korvid_library` in cmake/korvid.cmake) has a folder of
its own under src/, holding its sources and the headers that declare what it
defines; headers are included as "folder/file.h", relative to src/. A
subsystem's folder that holds several libraries gives each a subfolder, whose
CMakeLists.txt source lists name them as `subfolder/file.cpp`; a subsystem
folder may also hold the folders of libraries with CMakeLists.txt of their
own (nmea/ais/). Outside the libraries: app/ is the program itself (main and
Main) and host/radarsensor.cpp the emulated Ethernet radar sensor, a program
of its own.

The floor of a library is its layer in the link graph: 0 for a library that
links no other korvid library, else one above the highest floor among those
it links. A library calls only libraries on lower floors
(tests/system/library_graph.py checks the calls against the link lines, and
this map against the libraries CMake builds: the test
LibraryGraph.EachLibraryInAFolderOfItsOwn).

| library | folder | floor | for |
| --- | --- | --- | --- |
"""


def write_readme(repo, libs):
    fl = floors(libs)
    rows = []
    for lib in sorted(libs.values(), key=lambda l: (l.new_folder, l.name)):
        rows.append(f"| {lib.name} | {lib.new_folder} | {fl[lib.name]} | {purpose(lib, repo)} |")
    with open(os.path.join(repo, "src", "README.md"), "w") as f:
        f.write(README_HEAD + "\n".join(rows) + "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repo", default=".")
    ap.add_argument("--plan", action="store_true")
    ap.add_argument("--no-git", action="store_true")
    args = ap.parse_args()
    repo = os.path.abspath(args.repo)
    libs = read_libraries(repo)
    moves, notes = plan(repo, libs)
    for n in notes:
        print(n)
    print(f"{len(libs)} libraries, {len(moves)} files to move")
    if args.plan:
        for old, new in sorted(moves.items()):
            print(f"  {old} -> {new}")
        return 0
    renamed = {f"src/{new}": f"src/{old}" for old, new in moves.items()}
    apply_moves(repo, moves, not args.no_git)
    changed = rewrite_references(repo, moves, renamed)
    for lib in libs.values():
        lib.sources = [moves.get(s, s) for s in lib.sources]
    write_readme(repo, libs)
    if not args.no_git:
        subprocess.run(["git", "add", "-A", "src/README.md"] + changed, cwd=repo, check=True)
    print(f"moved {len(moves)} files, rewrote {len(changed)} files, wrote src/README.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
