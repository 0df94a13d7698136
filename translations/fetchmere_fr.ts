<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>AccessibleNames</name>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>Total size</source>
        <translation>Taille totale</translation>
    </message>
    <message>
        <source>Received size</source>
        <translation>Taille reçue</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Vitesse</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>Temps restant</translation>
    </message>
    <message>
        <source>Elapsed time</source>
        <translation>Temps écoulé</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>Response header</source>
        <translation>En-tête de la réponse</translation>
    </message>
</context>
<context>
    <name>AnswerDecision</name>
    <message>
        <source>Server did not accept resuming.</source>
        <translation>Le serveur n’a pas accepté la reprise.</translation>
    </message>
    <message>
        <source>The file on the server has changed since this download started.</source>
        <translation>Le fichier sur le serveur a changé depuis le début de ce téléchargement.</translation>
    </message>
</context>
<context>
    <name>BrowserHandover</name>
    <message>
        <source>The message is longer than %1 bytes.</source>
        <translation>Le message dépasse %1 octets.</translation>
    </message>
    <message>
        <source>The message is not a JSON object.</source>
        <translation>Le message n’est pas un objet JSON.</translation>
    </message>
    <message>
        <source>The message holds the unknown field &quot;%1&quot;.</source>
        <translation>Le message contient le champ inconnu « %1 ».</translation>
    </message>
    <message>
        <source>The field &quot;%1&quot; is not text.</source>
        <translation>Le champ « %1 » n’est pas du texte.</translation>
    </message>
    <message>
        <source>The message holds no http or https URL.</source>
        <translation>Le message ne contient aucune URL http ou https.</translation>
    </message>
    <message>
        <source>The cookies are not one line of text of at most a few kilobytes.</source>
        <translation>Les cookies ne forment pas une ligne de texte de quelques kilo-octets au plus.</translation>
    </message>
</context>
<context>
    <name>BrowserHost</name>
    <message>
        <source>The message is longer than %1 bytes.</source>
        <translation>Le message dépasse %1 octets.</translation>
    </message>
    <message>
        <source>Fetchmere could not be started: %1</source>
        <translation>Impossible de démarrer Fetchmere : %1</translation>
    </message>
</context>
<context>
    <name>ChunkedBody</name>
    <message>
        <source>The server sent a chunk size that is not a hexadecimal number.</source>
        <translation>Le serveur a envoyé une taille de bloc qui n’est pas un nombre hexadécimal.</translation>
    </message>
    <message>
        <source>The server sent a chunk whose line does not end in CR LF.</source>
        <translation>Le serveur a envoyé un bloc dont la ligne ne se termine pas par CR LF.</translation>
    </message>
    <message>
        <source>The server sent a chunk size too large to be one.</source>
        <translation>Le serveur a envoyé une taille de bloc d’une grandeur impossible.</translation>
    </message>
    <message>
        <source>The server sent a chunk size line too long to be one.</source>
        <translation>Le serveur a envoyé une ligne de taille de bloc d’une longueur impossible.</translation>
    </message>
    <message>
        <source>The server sent more or fewer bytes in a chunk than its size said.</source>
        <translation>Le serveur a envoyé dans un bloc plus ou moins d’octets que sa taille ne l’indiquait.</translation>
    </message>
    <message>
        <source>The server sent trailer fields too long to be read.</source>
        <translation>Le serveur a envoyé des champs de fin trop longs pour être lus.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Downloads one file over HTTP and shows its progress.</source>
        <translation>Télécharge un fichier par HTTP et affiche sa progression.</translation>
    </message>
    <message>
        <source>Displays this help.</source>
        <translation>Affiche cette aide.</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation>Saisissez «&#xa0;%1 --help&#xa0;» pour plus d’informations.</translation>
    </message>
    <message>
        <source>Only one URL can be given; %1 were.</source>
        <translation>Une seule URL peut être indiquée&#xa0;; %1 l’ont été.</translation>
    </message>
    <message>
        <source>The digest the file must have, as sha-256=HEX (also sha-512, sha-384, sha-1, md5): a file that does not match fails.</source>
        <translation>L’empreinte que doit avoir le fichier, sous la forme sha-256=HEX (aussi sha-512, sha-384, sha-1, md5)&#xa0;: un fichier qui ne correspond pas est un échec.</translation>
    </message>
    <message>
        <source>--checksum needs the URL of the file it is for.</source>
        <translation>--checksum nécessite l’URL du fichier auquel il s’applique.</translation>
    </message>
    <message>
        <source>The file to download: put in the URL box, then asked where to save it. A partial file (a path or a file:// URL) is continued from the address it was downloaded from.</source>
        <translation>Le fichier à télécharger&#xa0;: placé dans le champ URL, puis l’emplacement d’enregistrement est demandé. Un fichier partiel (un chemin ou une URL file://) est repris depuis l’adresse d’où il a été téléchargé.</translation>
    </message>
    <message>
        <source>Reads at most this many bytes a second, as curl counts them: 500k, 2M, 1.5m (k = 1024); 0 for no limit. For this window, in place of the speed limit set in File &gt; Limit Speed.</source>
        <translation>Lit au plus ce nombre d’octets par seconde, comptés comme le fait curl&#xa0;: 500k, 2M, 1.5m (k = 1024)&#xa0;; 0 pour aucune limite. Pour cette fenêtre, à la place de la limite réglée dans Fichier &gt; Limiter la vitesse.</translation>
    </message>
    <message>
        <source>Takes the link the browser extension hands over on standard input (its URL, referrer, file name and cookies), as fetchmere-browser-host starts the program.</source>
        <translation>Prend sur l’entrée standard le lien que l’extension du navigateur transmet (URL, référent, nom de fichier et cookies), comme fetchmere-browser-host démarre le programme.</translation>
    </message>
    <message>
        <source>--from-browser takes its URL from standard input, not from the command line.</source>
        <translation>--from-browser prend son URL sur l’entrée standard, pas sur la ligne de commande.</translation>
    </message>
    <message>
        <source>--checksum cannot be given with --from-browser.</source>
        <translation>--checksum ne peut pas être donné avec --from-browser.</translation>
    </message>
    <message>
        <source>Uses at most this many connections for a download, 1 to %1: more than one only where the server allows ranges, and only while they make the download faster. Kept for the next windows, which use %2 until a number is given.</source>
        <translation>Utilise au plus ce nombre de connexions pour un téléchargement, de 1 à %1&#xa0;: plus d’une seulement là où le serveur accepte les plages, et seulement tant qu’elles accélèrent le téléchargement. Conservé pour les fenêtres suivantes, qui en utilisent %2 tant qu’aucun nombre n’est donné.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no number of connections: give one from 1 to %2.</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas un nombre de connexions&#xa0;: indiquez-en un de 1 à %2.</translation>
    </message>
    <message>
        <source>--connections %1 is not kept for the next windows: %2</source>
        <translation>--connections %1 n’est pas conservé pour les fenêtres suivantes&#xa0;: %2</translation>
    </message>
</context>
<context>
    <name>DesktopNotifier</name>
    <message>
        <source>Download Completed</source>
        <translation>Téléchargement terminé</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <translation>Échec du téléchargement</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1&#xa0;: %2</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Cannot Open File</source>
        <translation>Impossible d’ouvrir le fichier</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be opened: no program is set up to open it.</source>
        <translation>«&#xa0; %1 &#xa0;» ne peut pas être ouvert&#xa0;: aucun programme n’est configuré pour l’ouvrir.</translation>
    </message>
</context>
<context>
    <name>DownloadDigests</name>
    <message>
        <source>The file&apos;s %1 digest is not the one expected.
Expected: %2
Actual: %3</source>
        <translation>L’empreinte %1 du fichier n’est pas celle attendue.
Attendue&#xa0;: %2
Réelle&#xa0;: %3</translation>
    </message>
    <message>
        <source>The file&apos;s %1 digest is not the one the server gave.
The server: %2
Actual: %3</source>
        <translation>L’empreinte %1 du fichier n’est pas celle donnée par le serveur.
Le serveur&#xa0;: %2
Réelle&#xa0;: %3</translation>
    </message>
</context>
<context>
    <name>ExistingFile</name>
    <message>
        <source>The file has been replaced by something that is not a regular file (a link, a folder or a device); nothing is written or read through it.</source>
        <translation>Le fichier a été remplacé par quelque chose qui n’est pas un fichier ordinaire (un lien, un dossier ou un périphérique)&#xa0;; rien n’est écrit ni lu à travers.</translation>
    </message>
</context>
<context>
    <name>ExpectedDigest</name>
    <message>
        <source>The link names the digest algorithm &quot;%1&quot;, which cannot be checked; sha256, sha512, sha384, sha1 and md5 can.</source>
        <translation>Le lien indique l’algorithme d’empreinte «&#xa0;%1&#xa0;», qui ne peut pas être vérifié&#xa0;; sha256, sha512, sha384, sha1 et md5 le peuvent.</translation>
    </message>
    <message>
        <source>--checksum names the digest algorithm &quot;%1&quot;, which cannot be checked; sha256, sha512, sha384, sha1 and md5 can.</source>
        <translation>--checksum indique l’algorithme d’empreinte «&#xa0;%1&#xa0;», qui ne peut pas être vérifié&#xa0;; sha256, sha512, sha384, sha1 et md5 le peuvent.</translation>
    </message>
    <message>
        <source>The link gives a %1 digest that is not %2 hexadecimal digits.</source>
        <translation>Le lien donne une empreinte %1 qui ne compte pas %2 chiffres hexadécimaux.</translation>
    </message>
    <message>
        <source>--checksum gives a %1 digest that is not %2 hexadecimal digits.</source>
        <translation>--checksum donne une empreinte %1 qui ne compte pas %2 chiffres hexadécimaux.</translation>
    </message>
    <message>
        <source>The link: %1</source>
        <comment>a digest as the link gives it</comment>
        <translation>Le lien&#xa0;: %1</translation>
    </message>
    <message>
        <source>--checksum: %1</source>
        <comment>a digest as --checksum gives it</comment>
        <translation>--checksum&#xa0;: %1</translation>
    </message>
    <message>
        <source>The server: %1</source>
        <comment>a digest as the server&apos;s answer gives it</comment>
        <translation>Le serveur&#xa0;: %1</translation>
    </message>
    <message>
        <source>The link or --checksum: %1</source>
        <comment>a digest given before connecting</comment>
        <translation>Le lien ou --checksum&#xa0;: %1</translation>
    </message>
    <message>
        <source>The %1 digests given for the file disagree.
%2
%3</source>
        <comment>%2, %3: who gave which digest, a line each</comment>
        <translation>Les empreintes %1 indiquées pour le fichier ne concordent pas.
%2
%3</translation>
    </message>
    <message>
        <source>The server, after the file: %1</source>
        <comment>a digest as the trailer fields after a chunked body give it</comment>
        <translation>Le serveur, après le fichier&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>FileHasher</name>
    <message>
        <source>The digest cannot be computed.</source>
        <translation>L’empreinte ne peut pas être calculée.</translation>
    </message>
    <message>
        <source>The file is shorter than the bytes stored in it.</source>
        <translation>Le fichier est plus court que les octets qui y ont été enregistrés.</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Quorvel Software Fetchmere</source>
        <translation>Quorvel Software Fetchmere</translation>
    </message>
    <message>
        <source>Enter the url in which the file is located:</source>
        <translation>Saisissez l’URL où se trouve le fichier&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;File Download Progress</source>
        <translation>Progression du télé&amp;chargement</translation>
    </message>
    <message>
        <source>Total Size:</source>
        <translation>Taille totale&#xa0;:</translation>
    </message>
    <message>
        <source>Recieved Size:</source>
        <translation>Reçu&#xa0;:</translation>
    </message>
    <message>
        <source>Speed:</source>
        <translation>Vitesse&#xa0;:</translation>
    </message>
    <message>
        <source>Time Remaining:</source>
        <translation>Temps restant&#xa0;:</translation>
    </message>
    <message>
        <source>Elapsed Time:</source>
        <translation>Temps écoulé&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Download</source>
        <translation>&amp;Télécharger</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>&amp;Ouvrir</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Arrêter</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Show Header</source>
        <translation>Afficher l’&amp;en-tête</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>À p&amp;ropos</translation>
    </message>
    <message>
        <source>&amp;About Downloader</source>
        <translation>À &amp;propos du téléchargeur</translation>
    </message>
    <message>
        <source>&amp;Quorvel Software Webpage</source>
        <translation>Site &amp;web de Quorvel Software</translation>
    </message>
    <message>
        <source>Enter the URL of the file to download.</source>
        <translation>Saisissez l’URL du fichier à télécharger.</translation>
    </message>
    <message>
        <source>The URL &quot;%1&quot; holds blanks or control characters and cannot be requested.</source>
        <translation>L’URL «&#xa0;%1&#xa0;» contient des espaces ou des caractères de contrôle et ne peut pas être demandée.</translation>
    </message>
    <message>
        <source>Invalid URL</source>
        <translation>URL non valide</translation>
    </message>
    <message>
        <source>Download Paused</source>
        <translation>Téléchargement en pause</translation>
    </message>
    <message>
        <source>Transfer Aborted!</source>
        <translation>Transfert interrompu&#xa0;!</translation>
    </message>
    <message>
        <source>Aborted</source>
        <translation>Interrompu</translation>
    </message>
    <message>
        <source>Download Completed</source>
        <translation>Téléchargement terminé</translation>
    </message>
    <message>
        <source>Server did not accept resuming.</source>
        <translation>Le serveur n’a pas accepté la reprise.</translation>
    </message>
    <message>
        <source>No Resuming Support</source>
        <translation>Reprise non prise en charge</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <translation>Échec du téléchargement</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; could not be written: %2</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» n’a pas pu être écrit&#xa0;: %2</translation>
    </message>
    <message>
        <source>Cannot Save File</source>
        <translation>Impossible d’enregistrer le fichier</translation>
    </message>
    <message>
        <source>Could not connect to %1: %2</source>
        <translation>Impossible de se connecter à %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>Connection Failed</source>
        <translation>Échec de la connexion</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is gone or cannot be read, so the download cannot continue.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» a disparu ou ne peut pas être lu, le téléchargement ne peut donc pas continuer.</translation>
    </message>
    <message>
        <source>Cannot Continue</source>
        <translation>Impossible de continuer</translation>
    </message>
    <message>
        <source>The file on the server has changed since this download started, so the part already downloaded cannot be continued. &quot;%1&quot; was left as it is.</source>
        <translation>Le fichier sur le serveur a changé depuis le début de ce téléchargement, la partie déjà téléchargée ne peut donc pas être complétée. «&#xa0;%1&#xa0;» a été laissé tel quel.</translation>
    </message>
    <message>
        <source>File Changed on Server</source>
        <translation>Fichier modifié sur le serveur</translation>
    </message>
    <message>
        <source>A file named &quot;%1&quot; was made by another program or window after this download was started. It was left as it is, and nothing was downloaded into it.</source>
        <translation>Un fichier nommé «&#xa0;%1&#xa0;» a été créé par un autre programme ou une autre fenêtre après le début de ce téléchargement. Il a été laissé tel quel, et rien n’y a été téléchargé.</translation>
    </message>
    <message>
        <source>File Already Exists</source>
        <translation>Le fichier existe déjà</translation>
    </message>
    <message>
        <source>There is not enough free space for &quot;%1&quot;: it needs %2, and %3 is free. Nothing was written.</source>
        <translation>L’espace libre est insuffisant pour «&#xa0;%1&#xa0;»&#xa0;: il faut %2, et %3 sont libres. Rien n’a été écrit.</translation>
    </message>
    <message>
        <source>Not Enough Space</source>
        <translation>Espace insuffisant</translation>
    </message>
    <message>
        <source>The file on the server has changed since this download started.

Download it again from the start? The part already downloaded is replaced by the new version. Keep the part to leave the file as it is.</source>
        <translation>Le fichier sur le serveur a changé depuis le début de ce téléchargement.

Le télécharger à nouveau depuis le début&#xa0;? La partie déjà téléchargée sera remplacée par la nouvelle version. Choisissez «&#xa0;Garder la partie&#xa0;» pour laisser le fichier tel quel.</translation>
    </message>
    <message>
        <source>Download Again</source>
        <translation>Télécharger à nouveau</translation>
    </message>
    <message>
        <source>Keep the Part</source>
        <translation>Garder la partie</translation>
    </message>
    <message>
        <source>Open &amp;Containing Folder</source>
        <translation>Ouvrir le &amp;dossier parent</translation>
    </message>
    <message>
        <source>Saved to %1</source>
        <translation>Enregistré dans %1</translation>
    </message>
    <message>
        <source>Invalid Digest</source>
        <translation>Empreinte non valide</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be opened: no program is set up to open it.</source>
        <translation>«&#xa0;%1&#xa0;» ne peut pas être ouvert&#xa0;: aucun programme n’est configuré pour l’ouvrir.</translation>
    </message>
    <message>
        <source>Cannot Open File</source>
        <translation>Impossible d’ouvrir le fichier</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be opened: no program is set up to open it.</source>
        <translation>Le dossier «&#xa0;%1&#xa0;» ne peut pas être ouvert&#xa0;: aucun programme n’est configuré pour l’ouvrir.</translation>
    </message>
    <message>
        <source>Cannot Open Folder</source>
        <translation>Impossible d’ouvrir le dossier</translation>
    </message>
    <message>
        <source>Download Completed, %1 verified</source>
        <translation>Téléchargement terminé, %1 vérifiée</translation>
    </message>
    <message>
        <source>Download Failed: digest mismatch</source>
        <translation>Échec du téléchargement&#xa0;: l’empreinte ne correspond pas</translation>
    </message>
    <message>
        <source>Digest Mismatch</source>
        <translation>Empreinte différente</translation>
    </message>
    <message>
        <source>%1

&quot;%2&quot; was kept as downloaded.</source>
        <translation>%1

«&#xa0;%2&#xa0;» a été conservé tel que téléchargé.</translation>
    </message>
    <message>
        <source>The file was removed or moved, so the download cannot continue.</source>
        <translation>Le fichier a été supprimé ou déplacé, le téléchargement ne peut donc pas continuer.</translation>
    </message>
    <message>
        <source>The partly downloaded file &quot;%1&quot; was removed or moved, so the download cannot continue.</source>
        <translation>Le fichier partiellement téléchargé «&#xa0;%1&#xa0;» a été supprimé ou déplacé, le téléchargement ne peut donc pas continuer.</translation>
    </message>
    <message>
        <source>Download Completed, matches the server&apos;s %1</source>
        <translation>Téléchargement terminé, conforme à l’empreinte %1 du serveur</translation>
    </message>
    <message>
        <source>(Through the proxy %1, from %2.)</source>
        <translation>(Par le proxy %1, d’après %2.)</translation>
    </message>
    <message>
        <source>%1 (The answer came through the proxy %2, from %3.)</source>
        <translation>%1 (La réponse est passée par le proxy %2, d’après %3.)</translation>
    </message>
    <message>
        <source>Connecting to %1… (attempt %2)</source>
        <translation>Connexion à %1… (tentative %2)</translation>
    </message>
    <message>
        <source>This download cannot be paused: the server sends the file without its length and gave no way to ask for the rest of this same file later.</source>
        <translation>Ce téléchargement ne peut pas être mis en pause : le serveur envoie le fichier sans sa taille et n’offre aucun moyen d’en demander la suite plus tard.</translation>
    </message>
    <message>
        <source>Cannot Pause</source>
        <translation>Impossible de mettre en pause</translation>
    </message>
    <message>
        <source>&amp;Limit Speed…</source>
        <translation>&amp;Limiter la vitesse…</translation>
    </message>
    <message>
        <source>Limited to %1</source>
        <translation>Limité à %1</translation>
    </message>
    <message>
        <source>The speed limit holds in this window, but it could not be kept for the next ones: %1</source>
        <translation>La limite de vitesse s’applique à cette fenêtre, mais n’a pas pu être conservée pour les suivantes&#xa0;: %1</translation>
    </message>
    <message>
        <source>Cannot Keep the Speed Limit</source>
        <translation>Impossible de conserver la limite de vitesse</translation>
    </message>
    <message numerus="yes">
        <source>%n connections</source>
        <translation>
            <numerusform>%n connexion</numerusform>
            <numerusform>%n connexions</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>OutputFile</name>
    <message>
        <source>The file system of the file keeps no extended attributes, so which parts of it are stored cannot be kept with it.</source>
        <translation>Le système de fichiers du fichier ne garde pas d’attributs étendus&#xa0;; les parties qui en sont enregistrées ne peuvent donc pas être notées avec lui.</translation>
    </message>
    <message>
        <source>Which parts of the file are stored could not be kept with it.</source>
        <translation>Les parties enregistrées du fichier n’ont pas pu être notées avec lui.</translation>
    </message>
</context>
<context>
    <name>PROBas</name>
    <message>
        <source>%1 Bytes</source>
        <translation>%1 octets</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 Ko</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 Mo</translation>
    </message>
</context>
<context>
    <name>PartialFile</name>
    <message>
        <source>&quot;%1&quot; cannot be continued: it does not exist or is no file.</source>
        <translation>«&#xa0;%1&#xa0;» ne peut pas être repris&#xa0;: il n’existe pas ou n’est pas un fichier.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be continued: it does not say where it was downloaded from (it has no user.xdg.origin.url attribute).</source>
        <translation>«&#xa0;%1&#xa0;» ne peut pas être repris&#xa0;: il n’indique pas d’où il a été téléchargé (il n’a pas d’attribut user.xdg.origin.url).</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be continued: the address it says it came from is no web address that can be downloaded.</source>
        <translation>«&#xa0;%1&#xa0;» ne peut pas être repris&#xa0;: l’adresse dont il dit provenir n’est pas une adresse web téléchargeable.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is already complete: nothing is left to download.</source>
        <translation>«&#xa0;%1&#xa0;» est déjà complet&#xa0;: il ne reste rien à télécharger.</translation>
    </message>
</context>
<context>
    <name>ProgressTimers</name>
    <message>
        <source>Unknown</source>
        <translation>Inconnue</translation>
    </message>
    <message>
        <source>%1 kB/s</source>
        <translation>%1 ko/s</translation>
    </message>
</context>
<context>
    <name>ProxyFromEnvironment</name>
    <message>
        <source>The proxy setting %1 cannot be used: &quot;%2&quot; is neither a host, a domain nor an address range.</source>
        <translation>Le réglage de proxy %1 ne peut pas être utilisé&#xa0;: «&#xa0;%2&#xa0;» n’est ni un hôte, ni un domaine, ni une plage d’adresses.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: it holds blanks or control characters.</source>
        <translation>Le réglage de proxy %1 ne peut pas être utilisé&#xa0;: il contient des espaces ou des caractères de contrôle.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: &quot;%2&quot; is not a proxy address.</source>
        <translation>Le réglage de proxy %1 ne peut pas être utilisé&#xa0;: «&#xa0;%2&#xa0;» n’est pas une adresse de proxy.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: &quot;%2&quot; holds more than a host and a port.</source>
        <translation>Le réglage de proxy %1 ne peut pas être utilisé&#xa0;: «&#xa0;%2&#xa0;» contient plus qu’un hôte et un port.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: &quot;%2&quot; names no host.</source>
        <translation>Le réglage de proxy %1 ne peut pas être utilisé&#xa0;: «&#xa0;%2&#xa0;» n’indique aucun hôte.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: &quot;%2&quot; names no usable port.</source>
        <translation>Le réglage de proxy %1 ne peut pas être utilisé&#xa0;: «&#xa0;%2&#xa0;» n’indique aucun port utilisable.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: SOCKS4 proxies are not supported; a SOCKS5 proxy is named as socks5:// or socks5h://.</source>
        <translation>Le réglage de proxy %1 ne peut pas être utilisé&#xa0;: les proxys SOCKS4 ne sont pas pris en charge&#xa0;; un proxy SOCKS5 s’écrit socks5:// ou socks5h://.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: only http://, socks5:// and socks5h:// proxies are supported, not %2://.</source>
        <translation>Le réglage de proxy %1 ne peut pas être utilisé&#xa0;: seuls les proxys http://, socks5:// et socks5h:// sont pris en charge, pas %2://.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: a SOCKS5 user name must be 1 to 255 bytes long, and its password at most 255.</source>
        <translation>Le réglage de proxy %1 ne peut pas être utilisé&#xa0;: un nom d’utilisateur SOCKS5 doit compter de 1 à 255 octets, et son mot de passe au plus 255.</translation>
    </message>
    <message>
        <source>the desktop&apos;s settings</source>
        <translation>les réglages du bureau</translation>
    </message>
</context>
<context>
    <name>RateText</name>
    <message>
        <source>&quot;%1&quot; is no rate: give bytes a second, or a number with k, m or g for 1024, 1024² or 1024³ of them, such as 500k or 1.5M.</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas un débit&#xa0;: indiquez des octets par seconde, ou un nombre suivi de k, m ou g pour 1024, 1024² ou 1024³ octets, par exemple 500k ou 1.5M.</translation>
    </message>
    <message>
        <source>%1 is more than a rate can be limited to (at most 1T, a tebibyte a second).</source>
        <translation>%1 dépasse ce à quoi un débit peut être limité (au plus 1T, un tébioctet par seconde).</translation>
    </message>
    <message>
        <source>%1 is less than a byte a second; 0 is no limit.</source>
        <translation>%1 est moins d’un octet par seconde&#xa0;; 0 signifie aucune limite.</translation>
    </message>
</context>
<context>
    <name>Redirect</name>
    <message>
        <source>The server at %1 redirected the download to more than one place. It was not followed.</source>
        <translation>Le serveur %1 a redirigé le téléchargement vers plusieurs emplacements. La redirection n’a pas été suivie.</translation>
    </message>
    <message>
        <source>The server at %1 redirected the download to an address that holds blanks or control characters. It was not followed.</source>
        <translation>Le serveur %1 a redirigé le téléchargement vers une adresse contenant des espaces ou des caractères de contrôle. La redirection n’a pas été suivie.</translation>
    </message>
    <message>
        <source>The server at %1 redirected the download to &quot;%2&quot;, which is not a valid address. It was not followed.</source>
        <translation>Le serveur %1 a redirigé le téléchargement vers «&#xa0;%2&#xa0;», qui n’est pas une adresse valide. La redirection n’a pas été suivie.</translation>
    </message>
    <message>
        <source>The server at %1 redirected the download to &quot;%2&quot;, which is not an http or https address. It was not followed.</source>
        <translation>Le serveur %1 a redirigé le téléchargement vers «&#xa0;%2&#xa0;», qui n’est pas une adresse http ou https. La redirection n’a pas été suivie.</translation>
    </message>
    <message>
        <source>The server at %1 redirected the secure download to the insecure address &quot;%2&quot; (from https to http). It was not followed.</source>
        <translation>Le serveur %1 a redirigé le téléchargement sécurisé vers l’adresse non sécurisée «&#xa0;%2&#xa0;» (de https vers http). La redirection n’a pas été suivie.</translation>
    </message>
    <message>
        <source>The server at %1 redirected the download to &quot;%2&quot;, which names no host. It was not followed.</source>
        <translation>Le serveur %1 a redirigé le téléchargement vers «&#xa0;%2&#xa0;», qui n’indique aucun hôte. La redirection n’a pas été suivie.</translation>
    </message>
    <message>
        <source>The download was redirected more than %1 times (too many redirects). The last redirect, from %2 to &quot;%3&quot;, was not followed.</source>
        <translation>Le téléchargement a été redirigé plus de %1 fois (trop de redirections). La dernière redirection, de %2 vers «&#xa0;%3&#xa0;», n’a pas été suivie.</translation>
    </message>
    <message>
        <source>The server at %1 redirected the download in an answer whose fields can be read in more than one way (a field name followed by a blank, or a length that is not one whole number). It was not followed.</source>
        <translation>Le serveur %1 a redirigé le téléchargement par une réponse dont les champs peuvent se lire de plus d’une façon (un nom de champ suivi d’un blanc, ou une longueur qui n’est pas un nombre entier). La redirection n’a pas été suivie.</translation>
    </message>
</context>
<context>
    <name>Response</name>
    <message>
        <source>The server&apos;s answer is not an HTTP response.</source>
        <translation>La réponse du serveur n’est pas une réponse HTTP.</translation>
    </message>
    <message>
        <source>The server answered with a part of the file that was not asked for: %1</source>
        <translation>Le serveur a répondu avec une partie du fichier qui n’avait pas été demandée&#xa0;: %1</translation>
    </message>
    <message>
        <source>The server answered: %1</source>
        <translation>Le serveur a répondu&#xa0;: %1</translation>
    </message>
    <message>
        <source>The server sent the file in an encoding that cannot be stored: %1</source>
        <translation>Le serveur a envoyé le fichier dans un encodage qui ne peut pas être enregistré&#xa0;: %1</translation>
    </message>
    <message>
        <source>The server sent the file in a transfer coding that cannot be read (%1): %2</source>
        <translation>Le serveur a envoyé le fichier dans un codage de transfert illisible (%1)&#xa0;: %2</translation>
    </message>
    <message>
        <source>The server&apos;s answer gives both a length and chunks, which contradict each other: %1</source>
        <translation>La réponse du serveur indique à la fois une longueur et des blocs, qui se contredisent&#xa0;: %1</translation>
    </message>
    <message>
        <source>The server&apos;s answer is not usable: a field name in it is followed by a blank before its colon, which other programs read differently: %1</source>
        <translation>La réponse du serveur est inutilisable : un nom de champ y est suivi d’un blanc avant son deux-points, ce que d’autres programmes lisent autrement : %1</translation>
    </message>
    <message>
        <source>The server&apos;s answer is not usable: its Content-Length is not one whole number: %1</source>
        <translation>La réponse du serveur est inutilisable : son Content-Length n’est pas un seul nombre entier : %1</translation>
    </message>
</context>
<context>
    <name>SavePath</name>
    <message>
        <source>The path is too long: a path can have at most %1 bytes, and this one has %2.</source>
        <translation>Le chemin est trop long&#xa0;: un chemin peut compter au plus %1 octets, et celui-ci en compte %2.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a folder, so nothing can be saved in it.</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas un dossier, rien ne peut donc y être enregistré.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; does not exist.</source>
        <translation>Le dossier «&#xa0;%1&#xa0;» n’existe pas.</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; is too long: a file name can have at most %2 bytes, and this one has %3.</source>
        <translation>Le nom «&#xa0;%1&#xa0;» est trop long&#xa0;: un nom de fichier peut compter au plus %2 octets, et celui-ci en compte %3.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; is on a read-only volume: nothing can be saved in it.</source>
        <translation>Le dossier «&#xa0;%1&#xa0;» se trouve sur un volume en lecture seule&#xa0;: rien ne peut y être enregistré.</translation>
    </message>
    <message>
        <source>You have no permission to save in the folder &quot;%1&quot;.</source>
        <translation>Vous n’avez pas l’autorisation d’enregistrer dans le dossier «&#xa0;%1&#xa0;».</translation>
    </message>
    <message>
        <source>Nothing can be saved in the folder &quot;%1&quot;: %2.</source>
        <translation>Rien ne peut être enregistré dans le dossier «&#xa0;%1&#xa0;»&#xa0;: %2.</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>The settings file %1 cannot be written.</source>
        <translation>Le fichier de réglages %1 ne peut pas être écrit.</translation>
    </message>
</context>
<context>
    <name>SignInDialog</name>
    <message>
        <source>Sign In</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>The proxy %1 asks for a password.</source>
        <translation>Le proxy %1 demande un mot de passe.</translation>
    </message>
    <message>
        <source>The server %1 asks for a password.</source>
        <translation>Le serveur %1 demande un mot de passe.</translation>
    </message>
    <message>
        <source>Realm: %1</source>
        <translation>Domaine&#xa0;: %1</translation>
    </message>
    <message>
        <source>The user name or password was not accepted. Try again.</source>
        <translation>Le nom d’utilisateur ou le mot de passe a été refusé. Réessayez.</translation>
    </message>
    <message>
        <source>The connection is not encrypted: the password is sent readable.</source>
        <translation>La connexion n’est pas chiffrée&#xa0;: le mot de passe est envoyé en clair.</translation>
    </message>
    <message>
        <source>&amp;User name:</source>
        <translation>Nom d’&amp;utilisateur&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>Mot de &amp;passe&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Remember in the desktop&apos;s password store</source>
        <translation>&amp;Mémoriser dans le trousseau de mots de passe du bureau</translation>
    </message>
    <message>
        <source>This desktop has no password store: nothing is remembered.</source>
        <translation>Ce bureau n’a pas de trousseau de mots de passe&#xa0;: rien n’est mémorisé.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>User name</source>
        <translation>Nom d’utilisateur</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
</context>
<context>
    <name>Socks5Handshake</name>
    <message>
        <source>The SOCKS proxy %1 cannot be asked for %2: the name is longer than SOCKS allows.</source>
        <translation>Le proxy SOCKS %1 ne peut pas être interrogé pour %2&#xa0;: le nom est plus long que SOCKS ne le permet.</translation>
    </message>
    <message>
        <source>The SOCKS proxy %1 gave an answer that cannot be read.</source>
        <translation>Le proxy SOCKS %1 a donné une réponse illisible.</translation>
    </message>
    <message>
        <source>The SOCKS proxy %1 asks for a user name and password; they go into %2 as socks5h://user:password@host:port.</source>
        <translation>Le proxy SOCKS %1 demande un nom d’utilisateur et un mot de passe&#xa0;; ils se placent dans %2 sous la forme socks5h://utilisateur:motdepasse@hôte:port.</translation>
    </message>
    <message>
        <source>The SOCKS proxy %1 accepts no way of signing in that this program offers.</source>
        <translation>Le proxy SOCKS %1 n’accepte aucune des façons de s’identifier que ce programme propose.</translation>
    </message>
    <message>
        <source>The SOCKS proxy %1 did not accept the user name and password in %2.</source>
        <translation>Le proxy SOCKS %1 n’a pas accepté le nom d’utilisateur et le mot de passe de %2.</translation>
    </message>
    <message>
        <source>its rules do not allow it</source>
        <translation>ses règles ne le permettent pas</translation>
    </message>
    <message>
        <source>the network is unreachable</source>
        <translation>le réseau est injoignable</translation>
    </message>
    <message>
        <source>the host is unreachable</source>
        <translation>l’hôte est injoignable</translation>
    </message>
    <message>
        <source>the connection was refused</source>
        <translation>la connexion a été refusée</translation>
    </message>
    <message>
        <source>the time to live expired</source>
        <translation>la durée de vie a expiré</translation>
    </message>
    <message>
        <source>it does not make connections for others</source>
        <translation>il n’établit pas de connexions pour d’autres</translation>
    </message>
    <message>
        <source>it cannot reach addresses of this kind</source>
        <translation>il ne peut pas joindre les adresses de ce type</translation>
    </message>
    <message>
        <source>it failed</source>
        <translation>il a échoué</translation>
    </message>
    <message>
        <source>The SOCKS proxy %1 could not connect to %2: %3.</source>
        <translation>Le proxy SOCKS %1 n’a pas pu se connecter à %2&#xa0;: %3.</translation>
    </message>
</context>
<context>
    <name>TlsConfiguration</name>
    <message>
        <source>The certificate has expired.</source>
        <translation>Le certificat a expiré.</translation>
    </message>
    <message>
        <source>The certificate is not valid yet.</source>
        <translation>Le certificat n’est pas encore valide.</translation>
    </message>
    <message>
        <source>The certificate was issued for another name.</source>
        <translation>Le certificat a été émis pour un autre nom.</translation>
    </message>
    <message>
        <source>The certificate is self-signed and not trusted.</source>
        <translation>Le certificat est auto-signé et n’est pas approuvé.</translation>
    </message>
    <message>
        <source>The certificate is not trusted.</source>
        <translation>Le certificat n’est pas approuvé.</translation>
    </message>
    <message>
        <source>The certificate has been revoked.</source>
        <translation>Le certificat a été révoqué.</translation>
    </message>
    <message>
        <source>The server sent no certificate.</source>
        <translation>Le serveur n’a envoyé aucun certificat.</translation>
    </message>
    <message>
        <source>The certificate is not meant for a web server.</source>
        <translation>Le certificat n’est pas destiné à un serveur web.</translation>
    </message>
    <message>
        <source>The certificate is damaged or forged.</source>
        <translation>Le certificat est endommagé ou falsifié.</translation>
    </message>
    <message>
        <source>%1.</source>
        <comment>a reason Qt gives for refusing a certificate</comment>
        <translation>%1.</translation>
    </message>
    <message>
        <source>%1 names %2, which holds no certificates that can be read.</source>
        <translation>%1 indique %2, qui ne contient aucun certificat lisible.</translation>
    </message>
    <message>
        <source>The certificate was not accepted.</source>
        <translation>Le certificat n’a pas été accepté.</translation>
    </message>
    <message>
        <source>The certificate&apos;s key is too short to be safe.</source>
        <translation>La clé du certificat est trop courte pour être sûre.</translation>
    </message>
    <message>
        <source>The key of an authority that vouches for the certificate is too short to be safe.</source>
        <translation>La clé d’une autorité qui garantit le certificat est trop courte pour être sûre.</translation>
    </message>
    <message>
        <source>The certificate is signed with a digest too weak to be safe, such as SHA-1.</source>
        <translation>Le certificat est signé avec une empreinte trop faible pour être sûre, comme SHA-1.</translation>
    </message>
    <message>
        <source>The certificate names a host that the authority vouching for it may not certify.</source>
        <translation>Le certificat nomme un hôte que l’autorité qui le garantit n’a pas le droit de certifier.</translation>
    </message>
    <message>
        <source>%1.</source>
        <comment>a reason OpenSSL gives for refusing a certificate</comment>
        <translation>%1.</translation>
    </message>
</context>
<context>
    <name>Transfer</name>
    <message>
        <source>There is not enough free space for the file.</source>
        <translation>L’espace libre est insuffisant pour le fichier.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a host name that can be connected to.</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas un nom d’hôte auquel se connecter.</translation>
    </message>
    <message>
        <source>The URL holds blanks or control characters and cannot be requested.</source>
        <translation>L’URL contient des espaces ou des caractères de contrôle et ne peut pas être demandée.</translation>
    </message>
    <message>
        <source>The server&apos;s answer has no end to its header.</source>
        <translation>L’en-tête de la réponse du serveur n’a pas de fin.</translation>
    </message>
    <message>
        <source>A file of this name has appeared since the download was started.</source>
        <translation>Un fichier de ce nom est apparu depuis le début du téléchargement.</translation>
    </message>
    <message>
        <source>The server closed the connection without a complete answer.</source>
        <translation>Le serveur a fermé la connexion sans réponse complète.</translation>
    </message>
    <message>
        <source>The file could not be read back to check its digest: %1</source>
        <translation>Le fichier n’a pas pu être relu pour vérifier son empreinte&#xa0;: %1</translation>
    </message>
    <message>
        <source>The server ended the file&apos;s chunks before the length it announced.</source>
        <translation>Le serveur a terminé les blocs du fichier avant la longueur annoncée.</translation>
    </message>
    <message>
        <source>The connection closed before the last of the file&apos;s chunks.</source>
        <translation>La connexion a été fermée avant le dernier bloc du fichier.</translation>
    </message>
    <message>
        <source>The server&apos;s answer ended before the end of the file.</source>
        <translation>La réponse du serveur s’est terminée avant la fin du fichier.</translation>
    </message>
    <message>
        <source>Nothing arrived from the server for %1 seconds.</source>
        <translation>Rien n’est arrivé du serveur pendant %1 secondes.</translation>
    </message>
    <message>
        <source>The server did not answer within %1 seconds.</source>
        <translation>Le serveur n’a pas répondu dans les %1 secondes.</translation>
    </message>
    <message>
        <source>The connection closed before the whole file arrived.</source>
        <translation>La connexion a été fermée avant l’arrivée du fichier entier.</translation>
    </message>
    <message>
        <source>%1 cannot be resumed: it no longer exists.</source>
        <translation>%1 ne peut pas être repris&#xa0;: le fichier n’existe plus.</translation>
    </message>
    <message>
        <source>%1 cannot be resumed: it is a folder.</source>
        <translation>%1 ne peut pas être repris&#xa0;: c’est un dossier.</translation>
    </message>
    <message>
        <source>%1 cannot be resumed: its length cannot be read.</source>
        <translation>%1 ne peut pas être repris&#xa0;: la taille du fichier ne peut pas être lue.</translation>
    </message>
    <message>
        <source>The server at %1 asks for a sign-in by &quot;%2&quot;, which is not supported.</source>
        <translation>Le serveur %1 demande une connexion par «&#xa0;%2&#xa0;», qui n’est pas prise en charge.</translation>
    </message>
    <message>
        <source>The server at %1 asks for a sign-in, but its challenge cannot be read.</source>
        <translation>Le serveur %1 demande une connexion, mais sa demande est illisible.</translation>
    </message>
    <message>
        <source>Sign-in was cancelled.</source>
        <translation>La connexion a été annulée.</translation>
    </message>
    <message>
        <source>The proxy %1 asks for a sign-in by &quot;%2&quot;, which is not supported.</source>
        <translation>Le proxy %1 demande une connexion par «&#xa0;%2&#xa0;», qui n’est pas prise en charge.</translation>
    </message>
    <message>
        <source>The proxy %1 asks for a sign-in, but its challenge cannot be read.</source>
        <translation>Le proxy %1 demande une connexion, mais sa demande est illisible.</translation>
    </message>
</context>
<context>
    <name>TypedUrl</name>
    <message>
        <source>&quot;%1:&quot; addresses cannot be downloaded: only http and https addresses can.</source>
        <translation>Les adresses «&#xa0;%1:&#xa0;» ne peuvent pas être téléchargées&#xa0;: seules les adresses http et https le peuvent.</translation>
    </message>
    <message>
        <source>The URL &quot;%1&quot; names no host: a web address starts with http:// or https://.</source>
        <translation>L’URL «&#xa0;%1&#xa0;» n’indique aucun hôte&#xa0;: une adresse web commence par http:// ou https://.</translation>
    </message>
    <message>
        <source>The URL &quot;%1&quot; names no host.</source>
        <translation>L’URL «&#xa0;%1&#xa0;» n’indique aucun hôte.</translation>
    </message>
    <message>
        <source>The URL &quot;%1&quot; names the port &quot;%2&quot;, which cannot be: a port is a number from 1 to 65535.</source>
        <translation>L’URL «&#xa0;%1&#xa0;» indique le port «&#xa0;%2&#xa0;», qui ne peut pas exister&#xa0;: un port est un nombre de 1 à 65535.</translation>
    </message>
    <message>
        <source>The host name in &quot;%1&quot; is not one that can be looked up.</source>
        <translation>Le nom d’hôte dans «&#xa0;%1&#xa0;» ne peut pas être résolu.</translation>
    </message>
</context>
<context>
    <name>WaitingText</name>
    <message>
        <source>Offline: trying again when the network is back (attempt %1)</source>
        <translation>Hors ligne&#xa0;: nouvel essai dès le retour du réseau (tentative %1)</translation>
    </message>
    <message>
        <source>Connection lost: trying again now (attempt %1)</source>
        <translation>Connexion perdue&#xa0;: nouvel essai maintenant (tentative %1)</translation>
    </message>
    <message>
        <source>Connection lost: trying again in %1 s (attempt %2)</source>
        <translation>Connexion perdue&#xa0;: nouvel essai dans %1&#xa0;s (tentative %2)</translation>
    </message>
    <message>
        <source>Connection lost: trying again in %1 min (attempt %2)</source>
        <translation>Connexion perdue&#xa0;: nouvel essai dans %1&#xa0;min (tentative %2)</translation>
    </message>
    <message>
        <source>No data for %1 s: trying again now (attempt %2)</source>
        <translation>Aucune donnée depuis %1&#xa0;s&#xa0;: nouvel essai maintenant (tentative %2)</translation>
    </message>
    <message>
        <source>No data for %1 s: trying again in %2 s (attempt %3)</source>
        <translation>Aucune donnée depuis %1&#xa0;s&#xa0;: nouvel essai dans %2&#xa0;s (tentative %3)</translation>
    </message>
    <message>
        <source>No data for %1 s: trying again in %2 min (attempt %3)</source>
        <translation>Aucune donnée depuis %1&#xa0;s&#xa0;: nouvel essai dans %2&#xa0;min (tentative %3)</translation>
    </message>
    <message>
        <source>Connection refused: trying again now (attempt %1)</source>
        <translation>Connexion refusée&#xa0;: nouvel essai maintenant (tentative %1)</translation>
    </message>
    <message>
        <source>Connection refused: trying again in %1 s (attempt %2)</source>
        <translation>Connexion refusée&#xa0;: nouvel essai dans %1&#xa0;s (tentative %2)</translation>
    </message>
    <message>
        <source>Connection refused: trying again in %1 min (attempt %2)</source>
        <translation>Connexion refusée&#xa0;: nouvel essai dans %1&#xa0;min (tentative %2)</translation>
    </message>
    <message>
        <source>Server not found: trying again now (attempt %1)</source>
        <translation>Serveur introuvable&#xa0;: nouvel essai maintenant (tentative %1)</translation>
    </message>
    <message>
        <source>Server not found: trying again in %1 s (attempt %2)</source>
        <translation>Serveur introuvable&#xa0;: nouvel essai dans %1&#xa0;s (tentative %2)</translation>
    </message>
    <message>
        <source>Server not found: trying again in %1 min (attempt %2)</source>
        <translation>Serveur introuvable&#xa0;: nouvel essai dans %1&#xa0;min (tentative %2)</translation>
    </message>
    <message>
        <source>Connection timed out: trying again now (attempt %1)</source>
        <translation>Délai de connexion expiré&#xa0;: nouvel essai maintenant (tentative %1)</translation>
    </message>
    <message>
        <source>Connection timed out: trying again in %1 s (attempt %2)</source>
        <translation>Délai de connexion expiré&#xa0;: nouvel essai dans %1&#xa0;s (tentative %2)</translation>
    </message>
    <message>
        <source>Connection timed out: trying again in %1 min (attempt %2)</source>
        <translation>Délai de connexion expiré&#xa0;: nouvel essai dans %1&#xa0;min (tentative %2)</translation>
    </message>
    <message>
        <source>Server busy (%1): trying again now (attempt %2)</source>
        <extracomment>%1 is the HTTP status</extracomment>
        <translation>Serveur occupé (%1)&#xa0;: nouvel essai maintenant (tentative %2)</translation>
    </message>
    <message>
        <source>Server busy (%1): trying again in %2 s (attempt %3)</source>
        <translation>Serveur occupé (%1)&#xa0;: nouvel essai dans %2&#xa0;s (tentative %3)</translation>
    </message>
    <message>
        <source>Server busy (%1): trying again in %2 min (attempt %3)</source>
        <translation>Serveur occupé (%1)&#xa0;: nouvel essai dans %2&#xa0;min (tentative %3)</translation>
    </message>
    <message>
        <source>Server error (%1): trying again now (attempt %2)</source>
        <extracomment>%1 is the HTTP status</extracomment>
        <translation>Erreur du serveur (%1)&#xa0;: nouvel essai maintenant (tentative %2)</translation>
    </message>
    <message>
        <source>Server error (%1): trying again in %2 s (attempt %3)</source>
        <translation>Erreur du serveur (%1)&#xa0;: nouvel essai dans %2&#xa0;s (tentative %3)</translation>
    </message>
    <message>
        <source>Server error (%1): trying again in %2 min (attempt %3)</source>
        <translation>Erreur du serveur (%1)&#xa0;: nouvel essai dans %2&#xa0;min (tentative %3)</translation>
    </message>
    <message>
        <source>Download interrupted: trying again now (attempt %1)</source>
        <translation>Téléchargement interrompu&#xa0;: nouvel essai maintenant (tentative %1)</translation>
    </message>
    <message>
        <source>Download interrupted: trying again in %1 s (attempt %2)</source>
        <translation>Téléchargement interrompu&#xa0;: nouvel essai dans %1&#xa0;s (tentative %2)</translation>
    </message>
    <message>
        <source>Download interrupted: trying again in %1 min (attempt %2)</source>
        <translation>Téléchargement interrompu&#xa0;: nouvel essai dans %1&#xa0;min (tentative %2)</translation>
    </message>
</context>
<context>
    <name>Winsock</name>
    <message>
        <source>The connection timed out.</source>
        <translation>Le délai de connexion a expiré.</translation>
    </message>
    <message>
        <source>The connection through the proxy %1 timed out.</source>
        <translation>Le délai de connexion par le proxy %1 a expiré.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a host name that can be connected to.</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas un nom d’hôte auquel se connecter.</translation>
    </message>
    <message>
        <source>Secure connections are not available: the TLS library could not be loaded.</source>
        <translation>Les connexions sécurisées ne sont pas disponibles&#xa0;: la bibliothèque TLS n’a pas pu être chargée.</translation>
    </message>
    <message>
        <source>The proxy %1 gave an answer that cannot be read.</source>
        <translation>Le proxy %1 a donné une réponse illisible.</translation>
    </message>
    <message>
        <source>The proxy %1 asks for a user name and password (%2); they go into %3 as http://user:password@host:port.</source>
        <translation>Le proxy %1 demande un nom d’utilisateur et un mot de passe (%2)&#xa0;; ils se placent dans %3 sous la forme http://utilisateur:motdepasse@hôte:port.</translation>
    </message>
    <message>
        <source>The proxy %1 did not accept the user name and password in %2 (%3).</source>
        <translation>Le proxy %1 n’a pas accepté le nom d’utilisateur et le mot de passe de %2 (%3).</translation>
    </message>
    <message>
        <source>The proxy %1 refused to connect to %2 (%3).</source>
        <translation>Le proxy %1 a refusé de se connecter à %2 (%3).</translation>
    </message>
    <message>
        <source>The connection to %1 broke off (%2), so what arrived may be incomplete.</source>
        <translation>La connexion à %1 a été rompue (%2), ce qui est arrivé peut donc être incomplet.</translation>
    </message>
    <message>
        <source>The secure connection to %1 was cut off before its proper end, so what arrived may be incomplete.</source>
        <translation>La connexion sécurisée à %1 a été coupée avant sa fin normale, ce qui est arrivé peut donc être incomplet.</translation>
    </message>
    <message>
        <source>The proxy %1 closed the connection before it was made.</source>
        <translation>Le proxy %1 a fermé la connexion avant qu’elle soit établie.</translation>
    </message>
    <message>
        <source>The server closed the connection before it was secure.</source>
        <translation>Le serveur a fermé la connexion avant qu’elle soit sécurisée.</translation>
    </message>
    <message>
        <source>The connection closed before it was made.</source>
        <translation>La connexion a été fermée avant d’être établie.</translation>
    </message>
    <message>
        <source>%1 No secure connection was made.</source>
        <comment>%1: why, in whole sentences</comment>
        <translation>%1 Aucune connexion sécurisée n’a été établie.</translation>
    </message>
    <message>
        <source>The secure connection failed: the server did not answer in TLS. It may serve only plain http on that port.</source>
        <translation>La connexion sécurisée a échoué&#xa0;: le serveur n’a pas répondu en TLS. Il ne sert peut-être que du http simple sur ce port.</translation>
    </message>
    <message>
        <source>The secure connection failed: %1</source>
        <translation>La connexion sécurisée a échoué&#xa0;: %1</translation>
    </message>
    <message>
        <source>The proxy %1 (from %2) could not be reached: %3.</source>
        <translation>Le proxy %1 (de %2) n’a pas pu être joint&#xa0;: %3.</translation>
    </message>
    <message>
        <source>The connection to %1 closed before its end was read, so what arrived may be incomplete.</source>
        <translation>La connexion à %1 a été fermée avant que sa fin ait été lue, ce qui est arrivé peut donc être incomplet.</translation>
    </message>
</context>
<context>
    <name>frmAbout</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Quorvel Software Inc.</source>
        <translation>Quorvel Software Inc.</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;System Info...</source>
        <translation>Informations &amp;système…</translation>
    </message>
    <message>
        <source>This is a simple demonstration of how to download binary files and display information pertaining to the download such as download speed, size, progress, estimated time left and etc. Fetchmere is a small example, and its source code is documented so that other programmers can learn from it. Thank you for downloading Fetchmere and reading its source. You may use and change the source code in your own programs and pass it on freely, as long as this note stays with it.
</source>
        <translation>Ceci est une démonstration simple de la manière de télécharger des fichiers binaires et d’afficher des informations sur le téléchargement, comme la vitesse, la taille, la progression, le temps restant estimé, etc. Fetchmere est un petit exemple, et son code source est documenté pour que d’autres programmeurs puissent s’en inspirer. Merci d’avoir téléchargé Fetchmere et lu son code source. Vous pouvez utiliser et modifier ce code dans vos propres programmes et le diffuser librement, tant que cette note l’accompagne.
</translation>
    </message>
    <message>
        <source>System Information Is Unavailable At This Time</source>
        <translation>Les informations système ne sont pas disponibles pour le moment</translation>
    </message>
</context>
<context>
    <name>frmExist</name>
    <message>
        <source>File Exists!</source>
        <translation>Le fichier existe&#xa0;!</translation>
    </message>
    <message>
        <source>File Already Exists What Would You Like To Do?</source>
        <translation>Le fichier existe déjà. Que voulez-vous faire&#xa0;?</translation>
    </message>
    <message>
        <source>&amp;Overwrite</source>
        <translation>É&amp;craser</translation>
    </message>
    <message>
        <source>&amp;Resume</source>
        <translation>&amp;Reprendre</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>%1 Nothing was downloaded.</source>
        <comment>%1: why, a whole sentence</comment>
        <translation>%1 Rien n’a été téléchargé.</translation>
    </message>
</context>
<context>
    <name>frmLimitSpeed</name>
    <message>
        <source>Limit Speed</source>
        <translation>Limiter la vitesse</translation>
    </message>
    <message>
        <source>&amp;No limit</source>
        <translation>&amp;Sans limite</translation>
    </message>
    <message>
        <source>&amp;Limit to:</source>
        <translation>&amp;Limiter à&#xa0;:</translation>
    </message>
    <message>
        <source>Speed limit</source>
        <translation>Limite de vitesse</translation>
    </message>
    <message>
        <source>kB/s</source>
        <translation>ko/s</translation>
    </message>
    <message>
        <source>MB/s</source>
        <translation>Mo/s</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Unité</translation>
    </message>
    <message>
        <source>%1 MB/s</source>
        <translation>%1 Mo/s</translation>
    </message>
    <message>
        <source>%1 kB/s</source>
        <translation>%1 ko/s</translation>
    </message>
</context>
<context>
    <name>frmSave</name>
    <message>
        <source>Save File To....</source>
        <translation>Enregistrer le fichier sous…</translation>
    </message>
    <message>
        <source>Select Drive:</source>
        <translation>Choisir le lecteur&#xa0;:</translation>
    </message>
    <message>
        <source>Select Folder:</source>
        <translation>Choisir le dossier&#xa0;:</translation>
    </message>
    <message>
        <source>Current Files:</source>
        <translation>Fichiers présents&#xa0;:</translation>
    </message>
    <message>
        <source>Location Path To File:</source>
        <translation>Chemin du fichier&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>The drive %1 is not ready: it is no longer mounted. The folder list stays on %2.</source>
        <translation>Le lecteur %1 n’est pas prêt&#xa0;: il n’est plus monté. La liste des dossiers reste sur %2.</translation>
    </message>
    <message>
        <source>Enter the path of the file to save to.</source>
        <translation>Saisissez le chemin du fichier dans lequel enregistrer.</translation>
    </message>
    <message>
        <source>%1 is a folder. Add the name of the file to save to.</source>
        <translation>%1 est un dossier. Ajoutez le nom du fichier dans lequel enregistrer.</translation>
    </message>
    <message>
        <source>%1 cannot be overwritten: deleting it failed (%2).</source>
        <translation>%1 ne peut pas être écrasé&#xa0;: sa suppression a échoué (%2).</translation>
    </message>
</context>
</TS>
