// The sample the demo starts from: a small editing project with tracks, clips and a non-ASCII title.
#pragma once

#include "component/IZEBXml.h"

namespace zebcli {

inline constexpr const char kDemoSample[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<project version="3">
  <title>Sommerfest am Fluss – Dokumentation · 夏祭り 🎬</title>
  <settings fps="25" width="1920" height="1080" colour="Rec.709"/>
  <tracks>
    <track kind="video" name="V1">
      <clip name="Opening" in="0" out="250" src="media/opening.mov"/>
      <clip name="Interview" in="250" out="1900" src="media/interview.mov"/>
      <clip name="Fireworks" in="1900" out="2400" src="media/fireworks.mov"/>
    </track>
    <track kind="audio" name="A1">
      <clip name="Theme" in="0" out="2400" src="media/theme.wav" gain="-3"/>
    </track>
  </tracks>
  <thumbnail/>
</project>
)";

}  // namespace zebcli
