<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>ExportAlert</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Cannot create HEIF directory</source>
        <translation>Der HEIF-Ordner kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Selected file does not exist.</source>
        <translation>Die ausgewählte Datei existiert nicht.</translation>
    </message>
    <message>
        <source>Cannot read selected file</source>
        <translation>Die ausgewählte Datei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Cannot write HEIF file</source>
        <translation>Die HEIF-Datei kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Cannot zip selected file</source>
        <translation>Die ausgewählte Datei kann nicht in ein ZIP-Archiv gepackt werden</translation>
    </message>
</context>
<context>
    <name>StatusTexts</name>
    <message>
        <source>	Batch saved: </source>
        <translation>	Diesmal gespart: </translation>
    </message>
    <message>
        <source>
	All time: </source>
        <translation>
	Insgesamt: </translation>
    </message>
    <message>
        <source>Finished processing %d files.</source>
        <translation>Verarbeitung von %d Dateien abgeschlossen.</translation>
    </message>
    <message>
        <source>	Batch saved: %@, All time saved: %@</source>
        <translation>	Diesmal gespart: %@, insgesamt gespart: %@</translation>
    </message>
    <message>
        <source>Finished processing 1 file.</source>
        <translation>Verarbeitung von 1 Datei abgeschlossen.</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Byte</translation>
    </message>
</context>
<context>
    <name>kalvio::AboutWindow</name>
    <message>
        <source>About Kalvio</source>
        <translation>Über Kalvio</translation>
    </message>
    <message>
        <source>Click to close</source>
        <translation>Zum Schließen klicken</translation>
    </message>
    <message>
        <source>Makes your photos smaller.</source>
        <translation>Macht Ihre Fotos kleiner.</translation>
    </message>
    <message>
        <source>Free software under the %1 licence, without any warranty.</source>
        <translation>Freie Software unter der Lizenz %1, ohne jede Gewährleistung.</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
</context>
<context>
    <name>kalvio::Application</name>
    <message>
        <source>Quit Kalvio?</source>
        <translation>Kalvio beenden?</translation>
    </message>
    <message>
        <source>Kalvio is still optimizing photos. Stop after the photo in progress and quit? The photos not yet optimized are left as they are.</source>
        <translation>Kalvio optimiert noch Fotos. Nach dem laufenden Foto anhalten und beenden? Die noch nicht optimierten Fotos bleiben, wie sie sind.</translation>
    </message>
    <message>
        <source>Stop and Quit</source>
        <translation>Anhalten und beenden</translation>
    </message>
    <message>
        <source>Keep Working</source>
        <translation>Weiterarbeiten</translation>
    </message>
</context>
<context>
    <name>kalvio::CliOptions</name>
    <message>
        <source>Usage: kalvio-optimize [options] FILE|FOLDER...

Makes photos smaller: each one is turned upright, filtered and written as a
progressive JPEG at quality 75 named NAME_optimized.jpg. When that is not
smaller, the output holds a copy of the source. Folders are walked
recursively for photos. Existing files are never replaced.

Options:
  -o, --output DIR   write into DIR (default: the output folder of Kalvio&apos;s
                     settings, created when missing)
      --next-to-source  write each output next to its source
  -n, --dry-run      show the names a run would write; write nothing
      --keep-dates   give outputs the source&apos;s file dates
      --keep-camera-data  keep the source&apos;s EXIF (camera, lens, exposure, date,
                     location) in outputs, upright, with an sRGB profile
      --remove-location  leave the location out of the kept camera data (alone,
                     it changes nothing: outputs carry no metadata by default)
      --same-look    instead of filtering, write for each photo the smallest JPEG
                     that looks the same: butteraugli distance at most 1.0
      --target-look D  the same with the distance D (0.3 to 6; lower is
                     closer to the source and larger)
      --smaller-look  smaller still, and still close to the source: distance %1
                     (distances are butteraugli 3-norms for a 255-nit display)
      --lossless     change no pixel: a JPEG&apos;s own data is rewritten smaller
                     (progressive, optimized, turned upright where its size
                     allows); any other photo is kept as it is
      --max-bytes SIZE  every output at most SIZE (500K, 2M, 1.5MB; K and M are
                     thousands, KiB and MiB 1024s): the closest look that fits,
                     the picture made smaller when even the coarsest does not
      --max-size PIXELS  make pictures larger than PIXELS on their longer side
                     that size (1280, 1920, 2560, 3840, ...); never enlarges
      --max-megapixels MP  make pictures of more than MP million pixels that
                     size; never enlarges
      --first-frame  write an animation (GIF, WebP, PNG) as a JPEG of its first
                     frame; without it, an animation is kept as it is
      --json         one JSON object per line for each file, then a summary
  -q, --quiet        only failures and the summary
  -v, --verbose      one line per file, also on a terminal, and diagnostics
  -h, --help         show this text
      --version      show the version

Exit status: 0 when every file succeeded, 1 when some failed, 2 for bad usage
or an output folder that cannot be used.
</source>
        <translation>Aufruf: kalvio-optimize [Optionen] DATEI|ORDNER...

Macht Fotos kleiner: Jedes wird aufgerichtet, gefiltert und als progressives
JPEG der Qualität 75 mit dem Namen NAME_optimized.jpg geschrieben. Ist das nicht
kleiner, enthält die Ausgabe eine Kopie des Originals. Ordner werden samt
Unterordnern nach Fotos durchsucht. Vorhandene Dateien werden nie ersetzt.

Optionen:
  -o, --output ORDNER  in ORDNER schreiben (Vorgabe: der Ausgabeordner aus
                     Kalvios Einstellungen, angelegt, wenn er fehlt)
      --next-to-source  jede Ausgabe neben ihr Original schreiben
  -n, --dry-run      die Namen zeigen, die ein Lauf schreiben würde; nichts schreiben
      --keep-dates   den Ausgaben die Dateidaten des Originals geben
      --keep-camera-data  die EXIF-Daten des Originals (Kamera, Objektiv,
                     Belichtung, Datum, Standort) aufgerichtet und mit sRGB-Profil
                     in den Ausgaben behalten
      --remove-location  den Standort aus den behaltenen Kameradaten weglassen
                     (allein ändert es nichts: Ausgaben haben sonst keine Metadaten)
      --same-look    statt zu filtern für jedes Foto das kleinste JPEG schreiben,
                     das gleich aussieht: Butteraugli-Abstand höchstens 1.0
      --target-look D  dasselbe mit dem Abstand D (0.3 bis 6; niedriger ist
                     näher am Original und größer)
      --smaller-look  noch kleiner und trotzdem nah am Original: Abstand %1
                     (Abstände sind Butteraugli-3-Normen für einen Bildschirm
                     mit 255 Nits)
      --lossless     kein Pixel ändern: die Daten eines JPEG werden kleiner neu
                     geschrieben (progressiv, optimiert, aufgerichtet, wo seine
                     Größe es erlaubt); jedes andere Foto bleibt, wie es ist
      --max-bytes GRÖSSE  jede Ausgabe höchstens GRÖSSE (500K, 2M, 1.5MB; K und M
                     sind Tausender, KiB und MiB 1024er): das nächste Aussehen,
                     das passt; das Bild wird verkleinert, wenn nicht einmal das
                     gröbste passt
      --max-size PIXEL  Bilder, deren längere Seite größer als PIXEL ist, auf diese
                     Größe bringen (1280, 1920, 2560, 3840, ...); nie vergrößern
      --max-megapixels MP  Bilder mit mehr als MP Millionen Pixeln auf diese Größe
                     bringen; nie vergrößern
      --first-frame  eine Animation (GIF, WebP, PNG) als JPEG ihres ersten Bildes
                     schreiben; ohne diese Option bleibt eine Animation, wie sie ist
      --json         ein JSON-Objekt pro Zeile für jede Datei, dann eine Summe
  -q, --quiet        nur Fehler und die Summe
  -v, --verbose      eine Zeile pro Datei, auch im Terminal, und Diagnosen
  -h, --help         diesen Text zeigen
      --version      die Version zeigen

Rückgabewert: 0, wenn jede Datei gelang, 1, wenn manche scheiterten, 2 bei
falschem Aufruf oder einem Ausgabeordner, der nicht benutzt werden kann.
</translation>
    </message>
</context>
<context>
    <name>kalvio::ExportActions</name>
    <message>
        <source>Converted to HEIF: %1</source>
        <translation>In HEIF umgewandelt: %1</translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation>Im Ordner zeigen</translation>
    </message>
    <message>
        <source>The output folder cannot be made: %1</source>
        <translation>Der Ausgabeordner kann nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>Zipped: %1</source>
        <translation>Gezippt: %1</translation>
    </message>
</context>
<context>
    <name>kalvio::FileTableModel</name>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Optimized</source>
        <translation>Optimiert</translation>
    </message>
    <message>
        <source>Savings</source>
        <translation>Ersparnis</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Encoding</source>
        <translation>Kodierung</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Wartet</translation>
    </message>
</context>
<context>
    <name>kalvio::MainWindow</name>
    <message>
        <source>Drop files above</source>
        <translation>Dateien oben ablegen</translation>
    </message>
    <message>
        <source>Zip</source>
        <translation>ZIP</translation>
    </message>
    <message>
        <source>Pack the selected result into a numbered zip archive</source>
        <translation>Das ausgewählte Ergebnis in ein nummeriertes ZIP-Archiv packen</translation>
    </message>
    <message>
        <source>HEIF</source>
        <translation>HEIF</translation>
    </message>
    <message>
        <source>Convert the selected photo to HEIF</source>
        <translation>Das ausgewählte Foto in HEIF umwandeln</translation>
    </message>
    <message>
        <source>Converting to HEIF…</source>
        <translation>Wird in HEIF umgewandelt…</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>Ö&amp;ffnen…</translation>
    </message>
    <message>
        <source>Open Fol&amp;der…</source>
        <translation>&amp;Ordner öffnen…</translation>
    </message>
    <message>
        <source>Ctrl+Shift+D</source>
        <translation>Ctrl+Shift+D</translation>
    </message>
    <message>
        <source>&amp;Zip Selected Result</source>
        <translation>Ausgewähltes Ergebnis &amp;zippen</translation>
    </message>
    <message>
        <source>Ctrl+Shift+Z</source>
        <translation>Ctrl+Shift+Z</translation>
    </message>
    <message>
        <source>Convert Selected to &amp;HEIF</source>
        <translation>Auswahl in &amp;HEIF umwandeln</translation>
    </message>
    <message>
        <source>Ctrl+Shift+H</source>
        <translation>Ctrl+Shift+H</translation>
    </message>
    <message>
        <source>Ctrl+Shift+O</source>
        <translation>Ctrl+Shift+O</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Preferences…</source>
        <translation>&amp;Einstellungen…</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Light Background</source>
        <translation>&amp;Heller Hintergrund</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Kalvio &amp;Manual</source>
        <translation>Kalvio-&amp;Handbuch</translation>
    </message>
    <message>
        <source>Technical &amp;Support</source>
        <translation>Technischer &amp;Support</translation>
    </message>
    <message>
        <source>Check for &amp;Updates…</source>
        <translation>Nach &amp;Updates suchen…</translation>
    </message>
    <message>
        <source>&amp;About Kalvio</source>
        <translation>Ü&amp;ber Kalvio</translation>
    </message>
    <message>
        <source>Show Output &amp;Folder</source>
        <translation>&amp;Ausgabeordner anzeigen</translation>
    </message>
    <message>
        <source>Log &amp;Metadata</source>
        <translation>&amp;Metadaten protokollieren</translation>
    </message>
    <message>
        <source>Batch progress</source>
        <translation>Fortschritt der Verarbeitung</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>End the batch after the photo in progress (Esc)</source>
        <translation>Die Verarbeitung nach dem laufenden Foto beenden (Esc)</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message numerus="yes">
        <source>about %n s left</source>
        <translation>
            <numerusform>noch etwa %n s</numerusform>
            <numerusform>noch etwa %n s</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n min left</source>
        <translation>
            <numerusform>noch etwa %n min</numerusform>
            <numerusform>noch etwa %n min</numerusform>
        </translation>
    </message>
    <message>
        <source>Stopping…</source>
        <translation>Wird angehalten…</translation>
    </message>
    <message>
        <source>&amp;Remove from List</source>
        <translation>Aus der &amp;Liste entfernen</translation>
    </message>
    <message>
        <source>&amp;Clear Finished</source>
        <translation>&amp;Fertige entfernen</translation>
    </message>
    <message>
        <source>&amp;Undo Remove</source>
        <translation>Entfernen &amp;rückgängig</translation>
    </message>
</context>
<context>
    <name>kalvio::MenuCommands</name>
    <message>
        <source>Select image:</source>
        <translation>Bild auswählen:</translation>
    </message>
    <message>
        <source>Select a folder of photos:</source>
        <translation>Ordner mit Fotos auswählen:</translation>
    </message>
    <message>
        <source>All photos (%1)</source>
        <translation>Alle Fotos (%1)</translation>
    </message>
    <message>
        <source>Camera raw</source>
        <translation>Kamera-Rohdaten</translation>
    </message>
</context>
<context>
    <name>kalvio::Notices</name>
    <message>
        <source>Processing error</source>
        <translation>Fehler bei der Verarbeitung</translation>
    </message>
    <message>
        <source>Error optimization failed</source>
        <translation>Fehler: Optimierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Error output failed</source>
        <translation>Fehler: Ausgabe fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>kalvio::PhotoBatch</name>
    <message>
        <source>The output folder %1 cannot be made: %2</source>
        <translation>Der Ausgabeordner %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>%1 photos failed</source>
        <translation>%1 Fotos fehlgeschlagen</translation>
    </message>
    <message>
        <source>Processing: %1</source>
        <translation>Verarbeitung: %1</translation>
    </message>
</context>
<context>
    <name>kalvio::PictureCompareView</name>
    <message>
        <source>Before</source>
        <translation>Vorher</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Nachher</translation>
    </message>
</context>
<context>
    <name>kalvio::PictureInfoLines</name>
    <message>
        <source>(%1mm - %2mm Zoom)</source>
        <translation>(%1 mm – %2 mm Zoom)</translation>
    </message>
</context>
<context>
    <name>kalvio::PreferencesDialog</name>
    <message>
        <source>Kalvio Preferences</source>
        <translation>Kalvio-Einstellungen</translation>
    </message>
    <message>
        <source>Set Output Folder:</source>
        <translation>Ausgabeordner festlegen:</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>When a batch is done</source>
        <translation>Wenn ein Stapel fertig ist</translation>
    </message>
    <message>
        <source>Play a sound</source>
        <translation>Einen Ton abspielen</translation>
    </message>
    <message>
        <source>Show the optimized files in the file manager</source>
        <translation>Die optimierten Dateien im Dateimanager zeigen</translation>
    </message>
    <message>
        <source>Optimized files</source>
        <translation>Optimierte Dateien</translation>
    </message>
    <message>
        <source>Output folder</source>
        <translation>Ausgabeordner</translation>
    </message>
    <message>
        <source>Save to:</source>
        <translation>Speichern in:</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Auswählen…</translation>
    </message>
    <message>
        <source>Keep the dates of the original files</source>
        <translation>Datumsangaben der Originaldateien beibehalten</translation>
    </message>
    <message>
        <source>Keep camera data in results</source>
        <translation>Kameradaten in den Ergebnissen beibehalten</translation>
    </message>
    <message>
        <source>Remove location</source>
        <translation>Standortdaten entfernen</translation>
    </message>
    <message>
        <source>Zip archives</source>
        <translation>ZIP-Archive</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>First number:</source>
        <translation>Erste Nummer:</translation>
    </message>
    <message>
        <source>History log</source>
        <translation>Verlaufsprotokoll</translation>
    </message>
    <message>
        <source>Keep a history log</source>
        <translation>Ein Verlaufsprotokoll führen</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation>Protokoll anzeigen</translation>
    </message>
    <message>
        <source>Restore Defaults</source>
        <translation>Standardwerte wiederherstellen</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Archives are named “%1 %2.zip”, “%1 %3.zip”, …</source>
        <translation>Archive heißen „%1 %2.zip“, „%1 %3.zip“, …</translation>
    </message>
    <message>
        <source>Encoding</source>
        <translation>Kodierung</translation>
    </message>
    <message>
        <source>Filter fine detail, quality 75</source>
        <translation>Feine Details filtern, Qualität 75</translation>
    </message>
    <message>
        <source>Write animations as a still of their first frame</source>
        <translation>Animationen als Standbild ihres ersten Bildes schreiben</translation>
    </message>
    <message>
        <source>A JPEG holds one picture: without this, an animated GIF, WebP or PNG is kept as it is.</source>
        <translation>Ein JPEG fasst nur ein Bild: ohne diese Einstellung bleibt ein animiertes GIF, WebP oder PNG, wie es ist.</translation>
    </message>
    <message>
        <source>Same look, smallest file</source>
        <translation>Gleiches Aussehen, kleinste Datei</translation>
    </message>
    <message>
        <source>Distance:</source>
        <translation>Abstand:</translation>
    </message>
    <message>
        <source>Butteraugli distance from the original, for a display of 255 nits: 1.0 is about where a careful viewer begins to see a difference. Lower looks closer and gives larger files.</source>
        <translation>Butteraugli-Abstand vom Original, für einen Bildschirm mit 255 Nits: Ab etwa 1,0 sieht ein aufmerksamer Betrachter einen Unterschied. Niedriger sieht dem Original ähnlicher und ergibt größere Dateien.</translation>
    </message>
    <message>
        <source>Smaller, still close</source>
        <translation>Kleiner, noch nah am Original</translation>
    </message>
    <message>
        <source>Smaller files than the filter&apos;s that still look closer to the original than the filter&apos;s (distance %L1).</source>
        <translation>Kleinere Dateien als mit dem Filter, die dem Original trotzdem ähnlicher sehen als die des Filters (Abstand %L1).</translation>
    </message>
    <message>
        <source>Lossless: change no pixel</source>
        <translation>Verlustfrei: kein Pixel ändern</translation>
    </message>
    <message>
        <source>A JPEG&apos;s own data is written again, smaller, without changing a pixel. Other photos are kept as they are. Pictures are not made smaller.</source>
        <translation>Die Daten eines JPEG werden kleiner neu geschrieben, ohne ein Pixel zu ändern. Andere Fotos bleiben, wie sie sind. Bilder werden nicht verkleinert.</translation>
    </message>
    <message>
        <source>At most a file size</source>
        <translation>Höchstens eine Dateigröße</translation>
    </message>
    <message>
        <source>Each photo at the closest look that fits, as upload forms and mail servers ask. A photo that does not fit even at the coarsest look is made smaller.</source>
        <translation>Jedes Foto so nah am Original, wie es die Größe erlaubt, wie es Upload-Formulare und Mailserver verlangen. Ein Foto, das selbst am gröbsten nicht passt, wird verkleinert.</translation>
    </message>
    <message>
        <source> KB</source>
        <translation> KB</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Longest side at most:</source>
        <translation>Längste Seite höchstens:</translation>
    </message>
    <message>
        <source>No limit</source>
        <translation>Keine Grenze</translation>
    </message>
    <message>
        <source>%1 pixels</source>
        <translation>%1 Pixel</translation>
    </message>
    <message>
        <source>Larger pictures are made smaller; none is enlarged. Type any number of pixels.</source>
        <translation>Größere Bilder werden verkleinert, keines wird vergrößert. Jede Pixelzahl kann eingegeben werden.</translation>
    </message>
    <message>
        <source>Megapixels at most:</source>
        <translation>Megapixel höchstens:</translation>
    </message>
    <message>
        <source>For each photo, the smallest JPEG that looks like the original to within the distance below. This takes longer, and the files are often larger than the filter&apos;s (by about a sixth on camera photos, up to twice for some), since they look closer to the original.</source>
        <translation>Für jedes Foto das kleinste JPEG, das bis auf den unten eingestellten Abstand wie das Original aussieht. Das dauert länger, und die Dateien sind oft größer als die des Filters (bei Kamerafotos um etwa ein Sechstel, bei manchen bis zum Doppelten), da sie dem Original ähnlicher sehen.</translation>
    </message>
</context>
<context>
    <name>kalvio::PropertyLabel</name>
    <message>
        <source>Model</source>
        <translation>Modell</translation>
    </message>
    <message>
        <source>Lens Model</source>
        <translation>Objektiv</translation>
    </message>
    <message>
        <source>Max Aperture Value</source>
        <translation>Größte Blende</translation>
    </message>
    <message>
        <source>Focal Length In 35mm Film</source>
        <translation>Brennweite (KB)</translation>
    </message>
</context>
<context>
    <name>kalvio::RowCommands</name>
    <message>
        <source>Open Result</source>
        <translation>Ergebnis öffnen</translation>
    </message>
    <message>
        <source>Show Result in Folder</source>
        <translation>Ergebnis im Ordner zeigen</translation>
    </message>
    <message>
        <source>Show Source in Folder</source>
        <translation>Original im Ordner zeigen</translation>
    </message>
    <message>
        <source>Copy Result Path</source>
        <translation>Pfad des Ergebnisses kopieren</translation>
    </message>
    <message>
        <source>Remove from List</source>
        <translation>Aus der Liste entfernen</translation>
    </message>
</context>
<context>
    <name>kalvio::RowTexts</name>
    <message>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>%1 sec</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Kalvio cannot read this photo.</source>
        <translation>Kalvio kann dieses Foto nicht lesen.</translation>
    </message>
    <message>
        <source>Kalvio cannot read this photo: %1</source>
        <translation>Kalvio kann dieses Foto nicht lesen: %1</translation>
    </message>
    <message>
        <source>The JPEG was not smaller and the source could not be copied in its place: %1</source>
        <translation>Das JPEG war nicht kleiner, und das Original konnte nicht an seine Stelle kopiert werden: %1</translation>
    </message>
    <message>
        <source>The output folder is missing or is not a folder; choose one in the preferences.</source>
        <translation>Der Ausgabeordner fehlt oder ist kein Ordner; wählen Sie einen in den Einstellungen.</translation>
    </message>
    <message>
        <source>The optimized photo could not be written: %1</source>
        <translation>Das optimierte Foto konnte nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>An animation of %1 frames: kept as it is, since a JPEG holds one picture</source>
        <translation>Eine Animation aus %1 Bildern: unverändert behalten, da ein JPEG nur ein Bild fasst</translation>
    </message>
    <message>
        <source>First frame only, of an animation of %1 frames</source>
        <translation>Nur das erste Bild einer Animation aus %1 Bildern</translation>
    </message>
    <message>
        <source>Written from a damaged photo: %1</source>
        <translation>Aus einem beschädigten Foto geschrieben: %1</translation>
    </message>
    <message>
        <source>Kalvio cannot make this photo as small as %1, not even at the coarsest look.</source>
        <translation>Kalvio kann dieses Foto nicht auf %1 verkleinern, auch nicht in der gröbsten Stufe.</translation>
    </message>
    <message>
        <source>Made %1 × %2 pixels to fit %3</source>
        <translation>Auf %1 × %2 Pixel verkleinert, um in %3 zu passen</translation>
    </message>
    <message>
        <source>Lossless: not a JPEG, so kept as it is</source>
        <translation>Verlustfrei: kein JPEG, daher unverändert behalten</translation>
    </message>
    <message>
        <source>Lossless: its size does not allow turning it without loss, so its orientation tag was kept</source>
        <translation>Verlustfrei: Seine Größe erlaubt kein verlustfreies Drehen, daher wurde die Ausrichtungsangabe behalten</translation>
    </message>
    <message>
        <source>Source kept</source>
        <translation>Original behalten</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Same look</source>
        <translation>Gleiches Aussehen</translation>
    </message>
    <message>
        <source>Smaller, still close</source>
        <translation>Kleiner, noch nah am Original</translation>
    </message>
    <message>
        <source>Look %L1</source>
        <translation>Abstand %L1</translation>
    </message>
    <message>
        <source>Lossless</source>
        <translation>Verlustfrei</translation>
    </message>
    <message>
        <source>At most %1</source>
        <translation>Höchstens %1</translation>
    </message>
    <message>
        <source>Lossless: it cannot be rewritten exactly (%1), so it is kept as it is</source>
        <translation>Verlustfrei: Es lässt sich nicht exakt neu schreiben (%1), daher unverändert behalten</translation>
    </message>
    <message>
        <source>difference %1 (seen from 1.0)</source>
        <translation>Unterschied %1 (sichtbar ab 1,0)</translation>
    </message>
    <message>
        <source>Error! 2</source>
        <translation>Fehler! 2</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Fehler!</translation>
    </message>
    <message>
        <source>Unable to read image: %1</source>
        <translation>Bild kann nicht gelesen werden: %1</translation>
    </message>
</context>
<context>
    <name>kalvio::SelectionController</name>
    <message>
        <source>Loading…</source>
        <translation>Wird geladen…</translation>
    </message>
</context>
<context>
    <name>kalvio::SessionController</name>
    <message>
        <source>Drop files above</source>
        <translation>Dateien oben ablegen</translation>
    </message>
</context>
<context>
    <name>kalvio::ShownReason</name>
    <message>
        <source>the colour profile &quot;%1&quot; cannot be applied</source>
        <translation>das Farbprofil „%1“ kann nicht angewendet werden</translation>
    </message>
    <message>
        <source>there is no picture to convert</source>
        <translation>es gibt kein Bild zum Umwandeln</translation>
    </message>
    <message>
        <source>not enough memory for the image</source>
        <translation>nicht genug Arbeitsspeicher für das Bild</translation>
    </message>
    <message>
        <source>the file is incomplete: it ends before its data does; %1</source>
        <translation>die Datei ist unvollständig: sie endet vor ihren Daten; %1</translation>
    </message>
    <message>
        <source>the HEIF file cannot be read (%1)</source>
        <translation>die HEIF-Datei kann nicht gelesen werden (%1)</translation>
    </message>
    <message>
        <source>the HEIF file has no primary image (%1)</source>
        <translation>die HEIF-Datei hat kein Hauptbild (%1)</translation>
    </message>
    <message>
        <source>the HEIF image cannot be decoded (%1)</source>
        <translation>das HEIF-Bild kann nicht dekodiert werden (%1)</translation>
    </message>
    <message>
        <source>the image has no pixels (%1 x %2)</source>
        <translation>das Bild hat keine Pixel (%1 × %2)</translation>
    </message>
    <message>
        <source>the image is %1 x %2 pixels (%3 megapixels), more than the %4 megapixels Kalvio decodes</source>
        <translation>das Bild hat %1 × %2 Pixel (%3 Megapixel), mehr als die %4 Megapixel, die Kalvio dekodiert</translation>
    </message>
    <message>
        <source>the file cannot be read</source>
        <translation>die Datei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>the file is not an image Kalvio can read (%1)</source>
        <translation>die Datei ist kein Bild, das Kalvio lesen kann (%1)</translation>
    </message>
    <message>
        <source>the file cannot be opened: %1</source>
        <translation>die Datei kann nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>the file cannot be read: %1</source>
        <translation>die Datei kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>the JPEG header cannot be read (%1)</source>
        <translation>der JPEG-Kopf kann nicht gelesen werden (%1)</translation>
    </message>
    <message>
        <source>the JPEG file is incomplete: it ends before its picture does</source>
        <translation>die JPEG-Datei ist unvollständig: sie endet vor ihrem Bild</translation>
    </message>
    <message>
        <source>the JPEG data cannot be decoded (%1)</source>
        <translation>die JPEG-Daten können nicht dekodiert werden (%1)</translation>
    </message>
    <message>
        <source>the JPEG data is damaged (%1); parts of the picture may be wrong</source>
        <translation>die JPEG-Daten sind beschädigt (%1); Teile des Bildes können falsch sein</translation>
    </message>
    <message>
        <source>the PNG holds %1 bytes of compressed picture data where its %2 x %3 pixels can need at most %4; it is not decoded</source>
        <translation>das PNG enthält %1 Byte komprimierte Bilddaten, wo seine %2 × %3 Pixel höchstens %4 brauchen können; es wird nicht dekodiert</translation>
    </message>
    <message>
        <source>the file is not a readable %1 image (%2)</source>
        <translation>die Datei ist kein lesbares %1-Bild (%2)</translation>
    </message>
    <message>
        <source>the file is not a readable %1 image (no valid size)</source>
        <translation>die Datei ist kein lesbares %1-Bild (keine gültige Größe)</translation>
    </message>
    <message>
        <source>the PNG file is incomplete: it ends before its last chunk (%1)</source>
        <translation>die PNG-Datei ist unvollständig: sie endet vor ihrem letzten Block (%1)</translation>
    </message>
    <message>
        <source>the %1 data cannot be decoded (%2)</source>
        <translation>die %1-Daten können nicht dekodiert werden (%2)</translation>
    </message>
    <message>
        <source>camera raw support is not installed (%1)</source>
        <translation>die Unterstützung für Kamera-Rohdaten ist nicht installiert (%1)</translation>
    </message>
    <message>
        <source>the camera raw file cannot be read (%1)</source>
        <translation>die Rohdatei der Kamera kann nicht gelesen werden (%1)</translation>
    </message>
    <message>
        <source>the camera raw data cannot be decoded (%1)</source>
        <translation>die Rohdaten der Kamera können nicht dekodiert werden (%1)</translation>
    </message>
    <message>
        <source>the camera raw picture cannot be made (%1)</source>
        <translation>das Bild aus den Kamera-Rohdaten kann nicht erzeugt werden (%1)</translation>
    </message>
    <message>
        <source>the camera raw picture has an unexpected layout</source>
        <translation>das Bild aus den Kamera-Rohdaten hat einen unerwarteten Aufbau</translation>
    </message>
    <message>
        <source>the camera raw file holds no picture: its image data is missing</source>
        <translation>die Rohdatei der Kamera enthält kein Bild: ihre Bilddaten fehlen</translation>
    </message>
    <message>
        <source>the camera raw data is damaged or cut short; parts of the picture may be wrong</source>
        <translation>die Rohdaten der Kamera sind beschädigt oder abgeschnitten; Teile des Bildes können falsch sein</translation>
    </message>
    <message>
        <source>this is a folder, not an image file</source>
        <translation>dies ist ein Ordner, keine Bilddatei</translation>
    </message>
    <message>
        <source>this is a pipe (FIFO), not an image file</source>
        <translation>dies ist eine Pipe (FIFO), keine Bilddatei</translation>
    </message>
    <message>
        <source>this is a socket, not an image file</source>
        <translation>dies ist ein Socket, keine Bilddatei</translation>
    </message>
    <message>
        <source>this is a device, not an image file</source>
        <translation>dies ist ein Gerät, keine Bilddatei</translation>
    </message>
    <message>
        <source>this is not a regular file</source>
        <translation>dies ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>the file changed while Kalvio was reading it; optimize it again once it is complete</source>
        <translation>die Datei hat sich geändert, während Kalvio sie las; optimieren Sie sie erneut, sobald sie vollständig ist</translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <translation>die Datei existiert nicht</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>die Datei ist leer</translation>
    </message>
    <message>
        <source>the file is larger than %1 GB, more than Kalvio reads</source>
        <translation>die Datei ist größer als %1 GB, mehr als Kalvio liest</translation>
    </message>
    <message>
        <source>the file is not a readable CMYK TIFF image</source>
        <translation>die Datei ist kein lesbares CMYK-TIFF-Bild</translation>
    </message>
    <message>
        <source>the TIFF data cannot be decoded (damaged or truncated)</source>
        <translation>die TIFF-Daten können nicht dekodiert werden (beschädigt oder abgeschnitten)</translation>
    </message>
    <message>
        <source>the file is not a readable CIELab TIFF image</source>
        <translation>die Datei ist kein lesbares CIELab-TIFF-Bild</translation>
    </message>
    <message>
        <source>the TIFF data cannot be decoded (damaged)</source>
        <translation>die TIFF-Daten können nicht dekodiert werden (beschädigt)</translation>
    </message>
    <message>
        <source>the file is not a readable TIFF image</source>
        <translation>die Datei ist kein lesbares TIFF-Bild</translation>
    </message>
    <message>
        <source>the TIFF data cannot be decoded (%1)</source>
        <translation>die TIFF-Daten können nicht dekodiert werden (%1)</translation>
    </message>
    <message>
        <source>the folder cannot be read: %1</source>
        <translation>der Ordner kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>it cannot be made as small as %1 bytes, even at the coarsest look</source>
        <translation>es lässt sich nicht auf %1 Byte verkleinern, auch nicht in der gröbsten Stufe</translation>
    </message>
    <message>
        <source>not enough memory to make it smaller</source>
        <translation>nicht genug Arbeitsspeicher, um es zu verkleinern</translation>
    </message>
    <message>
        <source>its output has %1 bytes, more than the limit of %2</source>
        <translation>seine Ausgabe hat %1 Byte, mehr als die Grenze von %2</translation>
    </message>
    <message>
        <source>the bitmap could not be made</source>
        <translation>die Bitmap konnte nicht erzeugt werden</translation>
    </message>
    <message>
        <source>the bitmap could not be made: %1</source>
        <translation>die Bitmap konnte nicht erzeugt werden: %1</translation>
    </message>
    <message>
        <source>the source cannot be read again</source>
        <translation>das Original kann nicht erneut gelesen werden</translation>
    </message>
    <message>
        <source>%1 or camera raw</source>
        <translation>%1 oder Kamera-Rohdaten</translation>
    </message>
    <message>
        <source>%1 or camera raw (%2)</source>
        <translation>%1 oder Kamera-Rohdaten (%2)</translation>
    </message>
</context>
</TS>
