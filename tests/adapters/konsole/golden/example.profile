[General]
Name=Zarnwick
Parent=FALLBACK/

[Appearance]
ColorScheme=Zarnwick
Font=JetBrains Mono,12,-1,5,50,0,0,0,0,0
LineSpacing=2

[Cursor Options]
CursorShape=1
