// Every inspector setting the palette can find, in index order. `settingId` is also the
// "data-setting-id" of the element that holds the setting in its zone's inspector.
export type SettingZone = "background" | "font-cursor" | "logo" | "sysinfo" | "prompt";

export interface SettingsIndexRow {
  settingId: string;
  zoneId: SettingZone;
  /** The setting sits in the inspector's advanced part. */
  advanced: boolean;
  labelDe: string;
  labelEn: string;
  zoneLabelDe: string;
  zoneLabelEn: string;
  keywords: readonly string[];
}

export const ZONE_LABELS: Record<SettingZone, readonly [de: string, en: string]> = {
  background: ["Fenster", "Window"],
  "font-cursor": ["Schrift & Cursor", "Font & Cursor"],
  logo: ["Logo", "Logo"],
  sysinfo: ["Systeminfo", "System Info"],
  prompt: ["Prompt", "Prompt"],
};

function row(
  settingId: string,
  zoneId: SettingZone,
  advanced: boolean,
  labelDe: string,
  labelEn: string,
  keywords: string[],
): SettingsIndexRow {
  const [zoneLabelDe, zoneLabelEn] = ZONE_LABELS[zoneId];
  return { settingId, zoneId, advanced, labelDe, labelEn, zoneLabelDe, zoneLabelEn, keywords };
}

export const SETTINGS_INDEX: readonly SettingsIndexRow[] = [
  row("window.colorScheme", "background", false, "Farbschema", "Color scheme", ["palette", "theme", "gruvbox", "nord", "dracula", "farben"]),
  row("window.background", "background", false, "Hintergrundfarbe", "Background color", ["bg", "hintergrund", "background", "color", "farbe"]),
  row("window.foreground", "background", false, "Textfarbe", "Text color", ["fg", "foreground", "text", "schriftfarbe"]),
  row("window.opacity", "background", false, "Deckkraft", "Opacity", ["transparenz", "transparency", "alpha", "opacity", "deckkraft"]),
  row("window.blur", "background", false, "Unschärfe", "Blur", ["blur", "unschärfe", "glas", "frosted"]),
  row("window.ansi", "background", true, "16 Terminal-Farben", "16 terminal colours", ["ansi", "palette", "farben", "colors", "16"]),
  row("window.padding", "background", true, "Innenabstand", "Inner padding", ["abstand", "rand", "padding", "margin"]),
  row("window.hideDecorations", "background", true, "Rahmenloses Fenster (ohne Titelleiste)", "Borderless window (no title bar)", ["rahmenlos", "titelleiste", "borderless", "decorations", "titlebar", "erweitert"]),
  row("window.backgroundImage", "background", false, "Hintergrundbild", "Background image", ["bild", "image", "wallpaper", "hintergrund", "foto", "png", "jpg"]),
  row("window.bgFit", "background", false, "Bild-Einpassung", "Background fit", ["einpassung", "fit", "skalieren", "cover", "contain", "tile", "hintergrundbild"]),
  row("window.bgVisibility", "background", false, "Bild-Sichtbarkeit", "Image visibility", ["sichtbarkeit", "visibility", "deckkraft", "hintergrundbild", "abdunkeln"]),
  row("window.bgPosition", "background", true, "Bildposition", "Image position", ["position", "ausrichtung", "anker", "hintergrundbild", "erweitert"]),
  row("window.bgLinear", "background", true, "Weiche Skalierung", "Smooth scaling", ["linear", "skalierung", "weich", "smooth", "hintergrundbild", "erweitert"]),
  row("window.bgTintGaps", "background", true, "Auch Ränder einfärben", "Tint the margins too", ["ränder", "tint", "margins", "einfärben", "hintergrundbild", "erweitert"]),
  row("window.bgFlip", "background", true, "Bild spiegeln", "Flip image", ["spiegeln", "flip", "horizontal", "vertikal", "hintergrundbild", "erweitert"]),
  row("window.wallpaper", "background", true, "Wallpaper-Farben", "Wallpaper colors", ["wallpaper", "hintergrundbild", "bild", "erweitert"]),
  row("fontCursor.fontFamily", "font-cursor", false, "Schriftart", "Font family", ["font", "schrift", "monospace", "jetbrains", "nerd"]),
  row("fontCursor.fontSize", "font-cursor", false, "Schriftgröße", "Font size", ["size", "größe", "px", "pt", "zoom"]),
  row("fontCursor.cursorShape", "font-cursor", false, "Cursorform", "Cursor shape", ["cursor", "block", "beam", "strich", "underline", "unterstrich"]),
  row("fontCursor.cursorBlink", "font-cursor", false, "Cursor blinkt", "Cursor blink", ["blink", "blinken", "cursor"]),
  row("fontCursor.cursorColor", "font-cursor", false, "Cursorfarbe", "Cursor colour", ["cursor", "farbe", "color", "colour"]),
  row("fontCursor.cursorTrail", "font-cursor", true, "Cursor-Schweif", "Cursor trail", ["trail", "schweif", "animation", "kitty"]),
  row("fontCursor.lineHeight", "font-cursor", true, "Zeilenhöhe", "Line height", ["zeilenhöhe", "zeilenabstand", "line", "height", "erweitert"]),
  row("fontCursor.letterSpacing", "font-cursor", true, "Zeichenabstand", "Letter spacing", ["zeichenabstand", "laufweite", "letter", "spacing", "tracking", "erweitert"]),
  row("fontCursor.glyphCheck", "font-cursor", true, "Nerd-Font-Symbole prüfen", "Check Nerd Font glyphs", ["glyph", "nerd", "icon", "symbole", "erweitert"]),
  row("fontCursor.symbolBrowse", "font-cursor", true, "Nerd-Font-Symbole durchsuchen", "Browse Nerd Font symbols", ["symbol", "symbole", "nerd", "icon", "suchen", "kopieren", "glyph", "erweitert"]),
  row("logo.showLogo", "logo", false, "Logo anzeigen", "Show logo", ["logo", "fastfetch", "anzeigen", "show"]),
  row("logo.style", "logo", false, "Logo-Stil", "Logo style", ["logo", "minimal", "block", "emblem", "ascii", "bild", "image"]),
  row("logo.color", "logo", false, "Logo-Farbe", "Logo color", ["logo", "farbe", "color"]),
  row("logo.customAscii", "logo", false, "Eigenes ASCII-Logo", "Custom ASCII logo", ["ascii", "distro", "custom", "text", "erweitert"]),
  row("logo.art", "logo", false, "Logo-Art", "Logo type", ["art", "typ", "type", "distro", "buchstaben", "ascii", "bild", "logo"]),
  row("logo.distroPick", "logo", false, "Distro-Logo", "Distro logo", ["distro", "linux", "arch", "cachyos", "ubuntu", "fedora", "logo"]),
  row("logo.distroSize", "logo", false, "Logo-Größe", "Logo size", ["größe", "size", "klein", "small", "normal", "distro", "logo"]),
  row("logo.letters", "logo", false, "Logo-Buchstaben", "Logo letters", ["buchstaben", "letters", "schriftzug", "text", "banner", "logo"]),
  row("logo.gradient", "logo", false, "Logo-Farbverlauf", "Logo gradient", ["farbverlauf", "gradient", "farben", "logo"]),
  row("logo.image", "logo", false, "Logo-Bilddatei", "Logo image file", ["bild", "image", "png", "foto", "datei", "logo"]),
  row("logo.imageToAscii", "logo", false, "Bild zu ASCII-Art umwandeln", "Convert image to ASCII art", ["bild", "ascii", "umwandeln", "convert", "import", "logo"]),
  row("logo.animation", "logo", true, "Start-Animation", "Start animation", ["animation", "start", "intro", "frames", "bewegt", "erweitert"]),
  row("logo.width", "logo", true, "Bildbreite (Logo)", "Logo image width", ["breite", "width", "spalten", "größe", "logo", "erweitert"]),
  row("logo.protocol", "logo", true, "Grafik-Protokoll", "Graphics protocol", ["protokoll", "protocol", "kitty", "sixel", "iterm", "chafa", "logo", "erweitert"]),
  row("logo.lineColors", "logo", true, "Logo-Zeilenfarben", "Logo line colors", ["zeilenfarben", "line", "colors", "farben", "ascii", "logo", "erweitert"]),
  row("logo.customAsciiTools", "logo", true, "ASCII-Logo-Werkzeuge", "ASCII logo tools", ["ascii", "import", "datei", "werkzeuge", "tools", "logo", "erweitert"]),
  row("logo.position", "logo", true, "Logo-Position", "Logo position", ["position", "links", "rechts", "oben", "unten", "left", "right", "top", "bottom", "erweitert"]),
  row("logo.diagnostics", "logo", true, "Logo-Diagnose & Override", "Logo diagnostics & override", ["diagnose", "diagnostics", "override", "alias", "prüfung", "logo", "erweitert"]),
  row("sysinfo.showSysinfo", "sysinfo", false, "Systeminfo anzeigen", "Show system info", ["sysinfo", "fastfetch", "systeminfo", "anzeigen"]),
  row("sysinfo.density", "sysinfo", false, "Systeminfo-Dichte", "System info density", ["kompakt", "standard", "ausführlich", "compact", "detailed"]),
  row("sysinfo.lines", "sysinfo", false, "Systeminfo-Zeilen", "System info lines", ["module", "zeilen", "os", "kernel", "cpu", "gpu", "ram"]),
  row("sysinfo.itemText", "sysinfo", true, "Name und Symbol je Zeile", "Name and symbol per row", ["name", "symbol", "icon", "beschriftung", "label", "nerd", "zeile", "erweitert"]),
  row("sysinfo.fileImport", "sysinfo", true, "Eigene fastfetch.jsonc einlesen", "Read own fastfetch.jsonc", ["datei", "file", "import", "einlesen", "jsonc", "fastfetch", "config", "erweitert"]),
  row("prompt.segmentSymbols", "prompt", true, "Symbole je Baustein", "Symbol per block", ["symbol", "icon", "nerd", "baustein", "segment", "zeichen", "erweitert"]),
  row("prompt.fileImport", "prompt", true, "Eigene starship.toml einlesen", "Read own starship.toml", ["datei", "file", "import", "einlesen", "toml", "starship", "config", "erweitert"]),
  row("sysinfo.treePrefixes", "sysinfo", true, "Baum-Präfixe (├ / └)", "Tree prefixes (├ / └)", ["baum", "tree", "präfix", "prefix", "erweitert"]),
  row("sysinfo.alignValues", "sysinfo", true, "Werte bündig ausrichten", "Align values", ["bündig", "ausrichten", "spalte", "linie", "abstand", "align", "column", "erweitert"]),
  row("sysinfo.runAtStart", "sysinfo", false, "Beim Terminalstart ausführen", "Run on terminal startup", ["autostart", "start", "startup", "fastfetch", "terminalstart"]),
  row("sysinfo.labelColor", "sysinfo", true, "Label-Farbe", "Label color", ["label", "schlüssel", "key", "farbe", "color", "sysinfo", "erweitert"]),
  row("sysinfo.valueColor", "sysinfo", true, "Wert-Farbe", "Value color", ["wert", "value", "farbe", "color", "sysinfo", "erweitert"]),
  row("sysinfo.showIcons", "sysinfo", true, "Symbole vor Einträgen", "Icons before entries", ["symbole", "icons", "nerd", "einträge", "sysinfo", "erweitert"]),
  row("sysinfo.separator", "sysinfo", true, "Systeminfo-Trennzeichen", "System info separator", ["trennzeichen", "separator", "doppelpunkt", "pfeil", "sysinfo", "erweitert"]),
  row("sysinfo.showTemps", "sysinfo", true, "Temperaturen bei CPU/GPU anzeigen", "Show CPU/GPU temperatures", ["temperatur", "temp", "cpu", "gpu", "celsius", "grad", "erweitert"]),
  row("sysinfo.barMode", "sysinfo", true, "Fortschrittsbalken", "Progress bars", ["balken", "bar", "prozent", "percent", "ram", "disk", "erweitert"]),
  row("sysinfo.barTrafficLight", "sysinfo", true, "Ampel-Farben für Balken", "Traffic-light bar colors", ["ampel", "traffic", "grün", "gelb", "rot", "balken", "bar", "erweitert"]),
  row("sysinfo.barChars", "sysinfo", true, "Balkenzeichen", "Bar characters", ["balken", "zeichen", "bar", "chars", "erweitert"]),
  row("sysinfo.barBorders", "sysinfo", true, "Balken-Klammern", "Bar brackets", ["balken", "klammern", "borders", "brackets", "bar", "erweitert"]),
  row("sysinfo.barWidth", "sysinfo", true, "Balkenbreite", "Bar width", ["balken", "breite", "width", "bar", "erweitert"]),
  row("sysinfo.barColors", "sysinfo", true, "Balkenfarben", "Bar colors", ["balken", "farben", "colors", "bar", "erweitert"]),
  row("sysinfo.groupBox", "sysinfo", true, "Systeminfo-Rahmen", "System info frame", ["rahmen", "box", "frame", "kasten", "border", "erweitert"]),
  row("sysinfo.groups", "sysinfo", true, "Kastenfarben & Gruppen", "Frame colors & groups", ["gruppen", "kastenfarben", "groups", "box", "frame", "erweitert"]),
  row("sysinfo.itemColors", "sysinfo", true, "Farbe je Zeile", "Color per row", ["farbe", "zeile", "item", "row", "color", "erweitert"]),
  row("sysinfo.keyLanguage", "sysinfo", true, "Schlüsselsprache (Fastfetch)", "Key language (Fastfetch)", ["sprache", "language", "schlüssel", "key", "fastfetch", "erweitert"]),
  row("sysinfo.sizeUnits", "sysinfo", true, "Größen-Einheiten & Nachkommastellen", "Size units & decimal places", ["einheiten", "units", "gib", "gb", "nachkommastellen", "ndigits", "größe", "erweitert"]),
  row("sysinfo.formatSpacing", "sysinfo", true, "Leerzeichen vor Einheiten", "Space before units", ["leerzeichen", "space", "einheit", "unit", "format", "erweitert"]),
  row("sysinfo.trailingZeros", "sysinfo", true, "Nachkomma-Nullen", "Trailing zeros", ["nullen", "trailing", "zeros", "dezimal", "format", "erweitert"]),
  row("sysinfo.diskHealth", "sysinfo", true, "Festplatten-Gesundheit (SMART/NVMe)", "Disk health (SMART/NVMe)", ["disk", "festplatte", "nvme", "smart", "health", "gesundheit", "erweitert"]),
  row("sysinfo.showEmptyRamSlots", "sysinfo", true, "Leere RAM-Steckplätze anzeigen", "Show empty RAM slots", ["ram", "memory", "steckplätze", "slots", "speicher", "erweitert"]),
  row("sysinfo.showAllIps", "sysinfo", true, "Alle lokalen IPs anzeigen", "Show all local IPs", ["ip", "netzwerk", "localip", "alle", "network", "erweitert"]),
  row("prompt.accentColor", "prompt", false, "Akzentfarbe", "Accent color", ["akzent", "accent", "prompt", "starship", "farbe"]),
  row("prompt.segments", "prompt", true, "Prompt-Bausteine", "Prompt blocks", ["segmente", "segments", "git", "directory", "username", "time"]),
  row("prompt.separator", "prompt", false, "Prompt-Trenner", "Prompt separator", ["trenner", "separator", "powerline", "pillen", "slant"]),
  row("prompt.addNewline", "prompt", true, "Leerzeile vor Prompt", "Blank line before prompt", ["newline", "leerzeile", "abstand", "erweitert"]),
  row("prompt.transient", "prompt", true, "Kompakter Vor-Prompt (Transient)", "Compact previous prompt (Transient)", ["transient", "kompakt", "erweitert"]),
  row("prompt.twoLine", "prompt", false, "Zweizeilig", "Two lines", ["zweizeilig", "zeile", "two", "line", "umbruch"]),
  row("prompt.symbol", "prompt", false, "Eingabezeichen", "Prompt character", ["zeichen", "symbol", "character", "pfeil", "lambda"]),
  row("prompt.rules", "prompt", true, "Wann zeigen (Benutzer, Rechner, Dauer)", "When to show (user, host, duration)", ["regel", "ssh", "dauer", "immer", "rule", "duration"]),
  row("prompt.shortDir", "prompt", true, "Kurzpfad (~/p/zarnwick)", "Short path (~/p/zarnwick)", ["kurzpfad", "pfad", "ordner", "directory", "short", "path", "erweitert"]),
  row("prompt.rightPrompt", "prompt", true, "Rechts-Prompt", "Right prompt", ["rechts", "right", "uhrzeit", "time", "status", "prompt", "erweitert"]),
  row("prompt.segmentColor", "prompt", false, "Bausteinfarbe", "Block color", ["baustein", "segment", "farbe", "color", "prompt"]),
];
