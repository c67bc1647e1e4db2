# Writes the desktop file's template from the host's text sources (its comment and the quick actions' titles), with
# @EXEC@ where the program's path goes (written at install time). Run as: cmake -DSOURCES=<strings folder> -DOUTPUT=<file> -P DesktopFile.cmake
set(variants "de|de" "es|es" "fr|fr" "ja|ja" "ko|ko" "pt|pt" "zh_CN|zh-CN" "zh_TW|zh-TW")
# action name | quick-action type | title key
set(actions
  "play|com.morvane.orveltide.play|shortcut_play"
  "consoles|com.morvane.orveltide.tab.consoles|shortcut_consoles"
  "games|com.morvane.orveltide.tab.games|shortcut_games"
  "tracks|com.morvane.orveltide.tab.tracks|shortcut_tracks")

file(READ "${SOURCES}/default.json" default_json)
foreach(variant IN LISTS variants)
  string(REPLACE "|" ";" variant "${variant}")
  list(GET variant 1 source)
  file(READ "${SOURCES}/${source}.json" json_${source})
endforeach()

string(JSON comment GET "${default_json}" strings desktop_comment)
set(text "[Desktop Entry]
Type=Application
Version=1.4
Name=Orveltide
Comment=${comment}
")
foreach(variant IN LISTS variants)
  string(REPLACE "|" ";" variant "${variant}")
  list(GET variant 0 locale)
  list(GET variant 1 source)
  string(JSON comment GET "${json_${source}}" strings desktop_comment)
  string(APPEND text "Comment[${locale}]=${comment}\n")
endforeach()
string(APPEND text "Exec=@EXEC@
Icon=com.morvane.orveltide
Terminal=false
Categories=AudioVideo;Audio;Player;
StartupWMClass=com.morvane.orveltide
Actions=play;consoles;games;tracks;
")
foreach(action IN LISTS actions)
  string(REPLACE "|" ";" action "${action}")
  list(GET action 0 name)
  list(GET action 1 type)
  list(GET action 2 key)
  string(JSON title GET "${default_json}" strings ${key})
  string(APPEND text "\n[Desktop Action ${name}]\nName=${title}\n")
  foreach(variant IN LISTS variants)
    string(REPLACE "|" ";" variant "${variant}")
    list(GET variant 0 locale)
    list(GET variant 1 source)
    string(JSON title GET "${json_${source}}" strings ${key})
    string(APPEND text "Name[${locale}]=${title}\n")
  endforeach()
  string(APPEND text "Exec=@EXEC@ --quick-action=${type}\n")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
