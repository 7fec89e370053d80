/*
 * Holds a compile-time table with one row per module, from which other code takes ids, names and
 * sample values. summary.hpp copies the id column into FASTFETCH_MODULE_IDS, and
 * is_known_fetch_module searches that copy, so adding or removing a row changes which modules a
 * summary lists. Sample text is meant to be fetched by passing a row to sysinfo_sample_value,
 * which can replace the stored one. The rows are constants that refer to string literals, so
 * nothing has to be set up or freed.
 */
#pragma once
// The system-information modules the system knows, in fastfetch's documentation order, with
// the German label, fastfetch's own key text and the sample value the live preview shows.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zarnwick::workbench::live {

// The table fills this by position, so moving or inserting a member means changing every row. The
// views do not own their text; a row built elsewhere must refer to characters that outlive it.
struct SysinfoModuleRow {
  // Compared exactly and in lower case as written, both in the list of known modules and in
  // sysinfo_sample_value, so renaming an id also means updating the matching test there.
  std::string_view id;
  std::string_view label;   // German, in every language
  std::string_view ff_key;  // empty for a module without a key
  // False for title, separator, colors and break, the same four rows whose ff_key is empty; a new
  // row should keep the two fields in agreement.
  bool has_key;
  std::string_view val;     // German sample value
  // Where set, it repeats the percentage in val, such as 26 for "8.4 GiB / 32 GiB (26%)", and the
  // two have to be changed together. Test for presence and not for a value above zero, because
  // swap carries a real 0. A percent sign in the text does not imply a number here: top shows 12%
  // CPU and has none.
  std::optional<std::uint8_t> pct;
};

// The size is written out and has to follow the number of rows. One row too many does not compile,
// but one too few compiles and leaves an empty row at the end, whose empty id would then count as
// a known module. FASTFETCH_MODULE_IDS takes its size from this array and follows by itself.
inline constexpr std::array<SysinfoModuleRow, 72> SYSINFO_MODULE_TABLE = {{
    {"title", "Titel", "", false, "nutzer@rechner", std::nullopt},
    {"os", "Betriebssystem", "OS", true, "Linux x86_64", std::nullopt},
    {"host", "Gerät", "Host", true, "Desktop", std::nullopt},
    {"kernel", "Systemkern", "Kernel", true, "Linux 6.12", std::nullopt},
    {"uptime", "Laufzeit", "Uptime", true, "2h 14m", std::nullopt},
    {"packages", "Pakete", "Packages", true, "1248 (pacman)", std::nullopt},
    {"shell", "Befehlszeile", "Shell", true, "zsh 5.9 + starship", std::nullopt},
    {"loadavg", "Systemlast", "Load Average", true, "0.42, 0.37, 0.30", std::nullopt},
    {"processes", "Prozesse", "Processes", true, "312", std::nullopt},
    {"initsystem", "Init-System", "Init System", true, "systemd 257", std::nullopt},
    {"bootmgr", "Bootmanager", "Boot Manager", true, "Limine", std::nullopt},
    {"bios", "BIOS/UEFI", "BIOS (UEFI)", true, "1.20", std::nullopt},
    {"chassis", "Gehäuse", "Chassis", true, "Desktop", std::nullopt},
    {"editor", "Editor", "Editor", true, "nvim 0.11", std::nullopt},
    {"users", "Angemeldete Nutzer", "Users", true, "nutzer", std::nullopt},
    {"de", "Desktop", "DE", true, "KDE Plasma 6.3", std::nullopt},
    {"wm", "WM", "WM", true, "KWin (Wayland)", std::nullopt},
    {"wmtheme", "WM-Theme", "WM Theme", true, "Breeze", std::nullopt},
    {"theme", "Theme", "Theme", true, "Breeze Dark", std::nullopt},
    {"icons", "Icons", "Icons", true, "Papirus-Dark", std::nullopt},
    {"font", "Systemschrift", "Font", true, "Noto Sans 10pt", std::nullopt},
    {"cursor", "Mauszeiger", "Cursor", true, "Breeze (24px)", std::nullopt},
    {"terminal", "Terminal", "Terminal", true, "Kitty", std::nullopt},
    {"terminalfont", "Terminal-Schrift", "Terminal Font", true, "JetBrains Mono", std::nullopt},
    {"cpu", "Prozessor", "CPU", true, "AMD Ryzen", std::nullopt},
    {"cpuusage", "Prozessor-Last", "CPU Usage", true, "18%", 18},
    {"gpu", "Grafikkarte", "GPU", true, "Radeon / Mesa", std::nullopt},
    {"gpudriver", "Grafiktreiber", "GPU Driver", true, "nvidia / mesa", std::nullopt},
    {"memory", "Arbeitsspeicher", "Memory", true, "8.4 GiB / 32 GiB (26%)", 26},
    {"swap", "Auslagerung", "Swap", true, "0 B / 8.0 GiB (0%)", 0},
    {"disk", "Festplatte", "Disk", true, "142 GiB / 1 TiB (14%)", 14},
    {"display", "Bildschirm", "Display", true, "2560x1440", std::nullopt},
    {"battery", "Akku", "Battery", true, "84%", 84},
    {"poweradapter", "Netzteil", "Power Adapter", true, "AC Verbunden", std::nullopt},
    {"brightness", "Helligkeit", "Brightness", true, "75%", 75},
    {"sound", "Audio", "Sound", true, "Analog Stereo (65%)", 65},
    {"media", "Musik / Media", "Media", true, "Lofi Beats – Artist", std::nullopt},
    {"wallpaper", "Hintergrundbild", "Wallpaper", true, "wallpaper.png", std::nullopt},
    {"localip", "Lokale IP", "Local IP", true, "(Beispiel: lokale Adresse)", std::nullopt},
    {"locale", "Sprache", "Locale", true, "de_DE.UTF-8", std::nullopt},
    {"datetime", "Datum/Zeit", "Date & Time", true, "15.11.2026 12:25", std::nullopt},
    {"board", "Mainboard", "Board", true, "B650 Motherboard", std::nullopt},
    {"vulkan", "Vulkan", "Vulkan", true, "1.3.296 - radv", std::nullopt},
    {"osage", "OS-Alter", "OS Age", true, "2025-04-12 (230 Tage)", std::nullopt},
    {"physicaldisk", "Laufwerke (Hardware)", "Physical Disk", true, "NVMe SSD 500 GB · Gesund", std::nullopt},
    {"top", "Top-Prozesse", "Top", true, "firefox (12% CPU, 1.4 GiB)", std::nullopt},
    {"physicalmemory", "RAM-Module", "Physical Memory", true, "16 GiB DDR5-6000", std::nullopt},
    {"cpucache", "CPU-Cache", "CPU Cache", true, "L1: 512 KiB, L2: 8 MiB, L3: 32 MiB", std::nullopt},
    {"diskio", "Festplatten-I/O", "Disk I/O", true, "12.4 MiB/s (R) - 4.1 MiB/s (W)", std::nullopt},
    {"btrfs", "Btrfs", "Btrfs", true, "142 GiB / 500 GiB (34%)", std::nullopt},
    {"zpool", "ZFS-Pool", "Zpool", true, "tank: 420 GiB / 1 TiB (42%)", 42},
    {"opengl", "OpenGL", "OpenGL", true, "4.6 (Mesa 25.0)", std::nullopt},
    {"opencl", "OpenCL", "OpenCL", true, "3.0 (rusticl)", std::nullopt},
    {"codec", "Video-Codecs", "Codec", true, "AV1, HEVC, H.264", std::nullopt},
    {"tpm", "TPM-Chip", "TPM", true, "TPM 2.0 Device", std::nullopt},
    {"wifi", "WLAN", "Wifi", true, "Wi-Fi 6 · 866 Mb/s", std::nullopt},
    {"netio", "Netzwerk-I/O", "Net I/O", true, "1.2 MiB/s (↓) - 180 KiB/s (↑)", std::nullopt},
    {"dns", "DNS", "DNS", true, "1.1.1.1", std::nullopt},
    {"bluetooth", "Bluetooth-Geräte", "Bluetooth", true, "Headset (85%)", std::nullopt},
    {"bluetoothradio", "Bluetooth-Adapter", "Bluetooth Radio", true, "Bluetooth 5.3", std::nullopt},
    {"keyboard", "Tastatur", "Keyboard", true, "Mechanical Keyboard", std::nullopt},
    {"mouse", "Maus", "Mouse", true, "Optical Mouse", std::nullopt},
    {"gamepad", "Controller", "Gamepad", true, "DualSense Wireless", std::nullopt},
    {"camera", "Kamera", "Camera", true, "HD Webcam (1080p)", std::nullopt},
    {"monitor", "Monitor", "Monitor", true, "27\" 2560x1440 @ 144 Hz", std::nullopt},
    {"lm", "Login-Manager", "LM", true, "SDDM 0.21", std::nullopt},
    {"terminaltheme", "Terminal-Farben", "Terminal Theme", true, "#CDD6F4 (FG) - #1E1E2E (BG)", std::nullopt},
    {"terminalsize", "Terminal-Größe", "Terminal Size", true, "120 columns x 36 rows", std::nullopt},
    {"player", "Media-Player", "Media Player", true, "Spotify", std::nullopt},
    {"separator", "Trennlinie", "", false, "────────────────────────", std::nullopt},
    {"colors", "Farbpalette", "", false, "", std::nullopt},
    {"break", "Trenner (Leerzeile)", "", false, "", std::nullopt},
}};

// The sample value in the language of this moment: four rows have an English form.
std::string_view sysinfo_sample_value(const SysinfoModuleRow& row);

}  // namespace zarnwick::workbench::live
