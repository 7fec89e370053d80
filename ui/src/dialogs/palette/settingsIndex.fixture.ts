// The settings index as its table lists it, one row a line: settingId | zoneId | advanced |
// "German" / "English" | keywords.
export const SETTINGS_TABLE = String.raw`
| window.colorScheme | background |  | "Farbschema" / "Color scheme" | palette, theme, gruvbox, nord, dracula, farben |
| window.background | background |  | "Hintergrundfarbe" / "Background color" | bg, hintergrund, background, color, farbe |
| window.foreground | background |  | "Textfarbe" / "Text color" | fg, foreground, text, schriftfarbe |
| window.opacity | background |  | "Deckkraft" / "Opacity" | transparenz, transparency, alpha, opacity, deckkraft |
| window.blur | background |  | "Unschärfe" / "Blur" | blur, unschärfe, glas, frosted |
| window.ansi | background | yes | "16 Terminal-Farben" / "16 terminal colours" | ansi, palette, farben, colors, 16 |
| window.padding | background | yes | "Innenabstand" / "Inner padding" | abstand, rand, padding, margin |
| window.hideDecorations | background | yes | "Rahmenloses Fenster (ohne Titelleiste)" / "Borderless window (no title bar)" | rahmenlos, titelleiste, borderless, decorations, titlebar, erweitert |
| window.backgroundImage | background |  | "Hintergrundbild" / "Background image" | bild, image, wallpaper, hintergrund, foto, png, jpg |
| window.bgFit | background |  | "Bild-Einpassung" / "Background fit" | einpassung, fit, skalieren, cover, contain, tile, hintergrundbild |
| window.bgVisibility | background |  | "Bild-Sichtbarkeit" / "Image visibility" | sichtbarkeit, visibility, deckkraft, hintergrundbild, abdunkeln |
| window.bgPosition | background | yes | "Bildposition" / "Image position" | position, ausrichtung, anker, hintergrundbild, erweitert |
| window.bgLinear | background | yes | "Weiche Skalierung" / "Smooth scaling" | linear, skalierung, weich, smooth, hintergrundbild, erweitert |
| window.bgTintGaps | background | yes | "Auch Ränder einfärben" / "Tint the margins too" | ränder, tint, margins, einfärben, hintergrundbild, erweitert |
| window.bgFlip | background | yes | "Bild spiegeln" / "Flip image" | spiegeln, flip, horizontal, vertikal, hintergrundbild, erweitert |
| window.wallpaper | background | yes | "Wallpaper-Farben" / "Wallpaper colors" | wallpaper, hintergrundbild, bild, erweitert |
| fontCursor.fontFamily | font-cursor |  | "Schriftart" / "Font family" | font, schrift, monospace, jetbrains, nerd |
| fontCursor.fontSize | font-cursor |  | "Schriftgröße" / "Font size" | size, größe, px, pt, zoom |
| fontCursor.cursorShape | font-cursor |  | "Cursorform" / "Cursor shape" | cursor, block, beam, strich, underline, unterstrich |
| fontCursor.cursorBlink | font-cursor |  | "Cursor blinkt" / "Cursor blink" | blink, blinken, cursor |
| fontCursor.cursorColor | font-cursor |  | "Cursorfarbe" / "Cursor colour" | cursor, farbe, color, colour |
| fontCursor.cursorTrail | font-cursor | yes | "Cursor-Schweif" / "Cursor trail" | trail, schweif, animation, kitty |
| fontCursor.lineHeight | font-cursor | yes | "Zeilenhöhe" / "Line height" | zeilenhöhe, zeilenabstand, line, height, erweitert |
| fontCursor.letterSpacing | font-cursor | yes | "Zeichenabstand" / "Letter spacing" | zeichenabstand, laufweite, letter, spacing, tracking, erweitert |
| fontCursor.glyphCheck | font-cursor | yes | "Nerd-Font-Symbole prüfen" / "Check Nerd Font glyphs" | glyph, nerd, icon, symbole, erweitert |
| fontCursor.symbolBrowse | font-cursor | yes | "Nerd-Font-Symbole durchsuchen" / "Browse Nerd Font symbols" | symbol, symbole, nerd, icon, suchen, kopieren, glyph, erweitert |
| logo.showLogo | logo |  | "Logo anzeigen" / "Show logo" | logo, fastfetch, anzeigen, show |
| logo.style | logo |  | "Logo-Stil" / "Logo style" | logo, minimal, block, emblem, ascii, bild, image |
| logo.color | logo |  | "Logo-Farbe" / "Logo color" | logo, farbe, color |
| logo.customAscii | logo |  | "Eigenes ASCII-Logo" / "Custom ASCII logo" | ascii, distro, custom, text, erweitert |
| logo.art | logo |  | "Logo-Art" / "Logo type" | art, typ, type, distro, buchstaben, ascii, bild, logo |
| logo.distroPick | logo |  | "Distro-Logo" / "Distro logo" | distro, linux, arch, cachyos, ubuntu, fedora, logo |
| logo.distroSize | logo |  | "Logo-Größe" / "Logo size" | größe, size, klein, small, normal, distro, logo |
| logo.letters | logo |  | "Logo-Buchstaben" / "Logo letters" | buchstaben, letters, schriftzug, text, banner, logo |
| logo.gradient | logo |  | "Logo-Farbverlauf" / "Logo gradient" | farbverlauf, gradient, farben, logo |
| logo.image | logo |  | "Logo-Bilddatei" / "Logo image file" | bild, image, png, foto, datei, logo |
| logo.imageToAscii | logo |  | "Bild zu ASCII-Art umwandeln" / "Convert image to ASCII art" | bild, ascii, umwandeln, convert, import, logo |
| logo.animation | logo | yes | "Start-Animation" / "Start animation" | animation, start, intro, frames, bewegt, erweitert |
| logo.width | logo | yes | "Bildbreite (Logo)" / "Logo image width" | breite, width, spalten, größe, logo, erweitert |
| logo.protocol | logo | yes | "Grafik-Protokoll" / "Graphics protocol" | protokoll, protocol, kitty, sixel, iterm, chafa, logo, erweitert |
| logo.lineColors | logo | yes | "Logo-Zeilenfarben" / "Logo line colors" | zeilenfarben, line, colors, farben, ascii, logo, erweitert |
| logo.customAsciiTools | logo | yes | "ASCII-Logo-Werkzeuge" / "ASCII logo tools" | ascii, import, datei, werkzeuge, tools, logo, erweitert |
| logo.position | logo | yes | "Logo-Position" / "Logo position" | position, links, rechts, oben, unten, left, right, top, bottom, erweitert |
| logo.diagnostics | logo | yes | "Logo-Diagnose & Override" / "Logo diagnostics & override" | diagnose, diagnostics, override, alias, prüfung, logo, erweitert |
| sysinfo.showSysinfo | sysinfo |  | "Systeminfo anzeigen" / "Show system info" | sysinfo, fastfetch, systeminfo, anzeigen |
| sysinfo.density | sysinfo |  | "Systeminfo-Dichte" / "System info density" | kompakt, standard, ausführlich, compact, detailed |
| sysinfo.lines | sysinfo |  | "Systeminfo-Zeilen" / "System info lines" | module, zeilen, os, kernel, cpu, gpu, ram |
| sysinfo.itemText | sysinfo | yes | "Name und Symbol je Zeile" / "Name and symbol per row" | name, symbol, icon, beschriftung, label, nerd, zeile, erweitert |
| sysinfo.fileImport | sysinfo | yes | "Eigene fastfetch.jsonc einlesen" / "Read own fastfetch.jsonc" | datei, file, import, einlesen, jsonc, fastfetch, config, erweitert |
| prompt.segmentSymbols | prompt | yes | "Symbole je Baustein" / "Symbol per block" | symbol, icon, nerd, baustein, segment, zeichen, erweitert |
| prompt.fileImport | prompt | yes | "Eigene starship.toml einlesen" / "Read own starship.toml" | datei, file, import, einlesen, toml, starship, config, erweitert |
| sysinfo.treePrefixes | sysinfo | yes | "Baum-Präfixe (├ / └)" / "Tree prefixes (├ / └)" | baum, tree, präfix, prefix, erweitert |
| sysinfo.alignValues | sysinfo | yes | "Werte bündig ausrichten" / "Align values" | bündig, ausrichten, spalte, linie, abstand, align, column, erweitert |
| sysinfo.runAtStart | sysinfo |  | "Beim Terminalstart ausführen" / "Run on terminal startup" | autostart, start, startup, fastfetch, terminalstart |
| sysinfo.labelColor | sysinfo | yes | "Label-Farbe" / "Label color" | label, schlüssel, key, farbe, color, sysinfo, erweitert |
| sysinfo.valueColor | sysinfo | yes | "Wert-Farbe" / "Value color" | wert, value, farbe, color, sysinfo, erweitert |
| sysinfo.showIcons | sysinfo | yes | "Symbole vor Einträgen" / "Icons before entries" | symbole, icons, nerd, einträge, sysinfo, erweitert |
| sysinfo.separator | sysinfo | yes | "Systeminfo-Trennzeichen" / "System info separator" | trennzeichen, separator, doppelpunkt, pfeil, sysinfo, erweitert |
| sysinfo.showTemps | sysinfo | yes | "Temperaturen bei CPU/GPU anzeigen" / "Show CPU/GPU temperatures" | temperatur, temp, cpu, gpu, celsius, grad, erweitert |
| sysinfo.barMode | sysinfo | yes | "Fortschrittsbalken" / "Progress bars" | balken, bar, prozent, percent, ram, disk, erweitert |
| sysinfo.barTrafficLight | sysinfo | yes | "Ampel-Farben für Balken" / "Traffic-light bar colors" | ampel, traffic, grün, gelb, rot, balken, bar, erweitert |
| sysinfo.barChars | sysinfo | yes | "Balkenzeichen" / "Bar characters" | balken, zeichen, bar, chars, erweitert |
| sysinfo.barBorders | sysinfo | yes | "Balken-Klammern" / "Bar brackets" | balken, klammern, borders, brackets, bar, erweitert |
| sysinfo.barWidth | sysinfo | yes | "Balkenbreite" / "Bar width" | balken, breite, width, bar, erweitert |
| sysinfo.barColors | sysinfo | yes | "Balkenfarben" / "Bar colors" | balken, farben, colors, bar, erweitert |
| sysinfo.groupBox | sysinfo | yes | "Systeminfo-Rahmen" / "System info frame" | rahmen, box, frame, kasten, border, erweitert |
| sysinfo.groups | sysinfo | yes | "Kastenfarben & Gruppen" / "Frame colors & groups" | gruppen, kastenfarben, groups, box, frame, erweitert |
| sysinfo.itemColors | sysinfo | yes | "Farbe je Zeile" / "Color per row" | farbe, zeile, item, row, color, erweitert |
| sysinfo.keyLanguage | sysinfo | yes | "Schlüsselsprache (Fastfetch)" / "Key language (Fastfetch)" | sprache, language, schlüssel, key, fastfetch, erweitert |
| sysinfo.sizeUnits | sysinfo | yes | "Größen-Einheiten & Nachkommastellen" / "Size units & decimal places" | einheiten, units, gib, gb, nachkommastellen, ndigits, größe, erweitert |
| sysinfo.formatSpacing | sysinfo | yes | "Leerzeichen vor Einheiten" / "Space before units" | leerzeichen, space, einheit, unit, format, erweitert |
| sysinfo.trailingZeros | sysinfo | yes | "Nachkomma-Nullen" / "Trailing zeros" | nullen, trailing, zeros, dezimal, format, erweitert |
| sysinfo.diskHealth | sysinfo | yes | "Festplatten-Gesundheit (SMART/NVMe)" / "Disk health (SMART/NVMe)" | disk, festplatte, nvme, smart, health, gesundheit, erweitert |
| sysinfo.showEmptyRamSlots | sysinfo | yes | "Leere RAM-Steckplätze anzeigen" / "Show empty RAM slots" | ram, memory, steckplätze, slots, speicher, erweitert |
| sysinfo.showAllIps | sysinfo | yes | "Alle lokalen IPs anzeigen" / "Show all local IPs" | ip, netzwerk, localip, alle, network, erweitert |
| prompt.accentColor | prompt |  | "Akzentfarbe" / "Accent color" | akzent, accent, prompt, starship, farbe |
| prompt.segments | prompt | yes | "Prompt-Bausteine" / "Prompt blocks" | segmente, segments, git, directory, username, time |
| prompt.separator | prompt |  | "Prompt-Trenner" / "Prompt separator" | trenner, separator, powerline, pillen, slant |
| prompt.addNewline | prompt | yes | "Leerzeile vor Prompt" / "Blank line before prompt" | newline, leerzeile, abstand, erweitert |
| prompt.transient | prompt | yes | "Kompakter Vor-Prompt (Transient)" / "Compact previous prompt (Transient)" | transient, kompakt, erweitert |
| prompt.twoLine | prompt |  | "Zweizeilig" / "Two lines" | zweizeilig, zeile, two, line, umbruch |
| prompt.symbol | prompt |  | "Eingabezeichen" / "Prompt character" | zeichen, symbol, character, pfeil, lambda |
| prompt.rules | prompt | yes | "Wann zeigen (Benutzer, Rechner, Dauer)" / "When to show (user, host, duration)" | regel, ssh, dauer, immer, rule, duration |
| prompt.shortDir | prompt | yes | "Kurzpfad (~/p/zarnwick)" / "Short path (~/p/zarnwick)" | kurzpfad, pfad, ordner, directory, short, path, erweitert |
| prompt.rightPrompt | prompt | yes | "Rechts-Prompt" / "Right prompt" | rechts, right, uhrzeit, time, status, prompt, erweitert |
| prompt.segmentColor | prompt |  | "Bausteinfarbe" / "Block color" | baustein, segment, farbe, color, prompt |
`;
