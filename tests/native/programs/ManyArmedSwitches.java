// Methods of more than a thousand nodes: a switch whose arms add to one
// sum and fall through into the next, a switch of returns dense enough for
// a jump table, one whose cases lie far apart (a tree of tests), and a
// chain of if/else tests of one variable.  Each is called with every case
// value, the values next to them and values outside every case.
public class ManyArmedSwitches {
  static int fallThrough(int a) {
    int s = 0;
    switch (a) {
      case 0: s += 1; case 3: s += 8; case 6: s += 15; case 9: s += 22; case 12: s += 29; case 15: s += 36;
      case 18: s += 43; case 21: s += 50; case 24: s += 57; case 27: s += 64; case 30: s += 71; case 33: s += 78;
      case 36: s += 85; case 39: s += 92; case 42: s += 99; case 45: s += 106; case 48: s += 113; case 51: s += 120;
      case 54: s += 127; case 57: s += 134; case 60: s += 141; case 63: s += 148; case 66: s += 155; case 69: s += 162;
      case 72: s += 169; case 75: s += 176; case 78: s += 183; case 81: s += 190; case 84: s += 197; case 87: s += 204;
      case 90: s += 211; case 93: s += 218; case 96: s += 225; case 99: s += 232; case 102: s += 239; case 105: s += 246;
      case 108: s += 253; case 111: s += 260; case 114: s += 267; case 117: s += 274; case 120: s += 281; case 123: s += 288;
      case 126: s += 295; case 129: s += 302; case 132: s += 309; case 135: s += 316; case 138: s += 323; case 141: s += 330;
      case 144: s += 337; case 147: s += 344; case 150: s += 351; case 153: s += 358; case 156: s += 365; case 159: s += 372;
      case 162: s += 379; case 165: s += 386; case 168: s += 393; case 171: s += 400; case 174: s += 407; case 177: s += 414;
      case 180: s += 421; case 183: s += 428; case 186: s += 435; case 189: s += 442; case 192: s += 449; case 195: s += 456;
      case 198: s += 463; case 201: s += 470; case 204: s += 477; case 207: s += 484; case 210: s += 491; case 213: s += 498;
      case 216: s += 505; case 219: s += 512; case 222: s += 519; case 225: s += 526; case 228: s += 533; case 231: s += 540;
      case 234: s += 547; case 237: s += 554; case 240: s += 561; case 243: s += 568; case 246: s += 575; case 249: s += 582;
      case 252: s += 589; case 255: s += 596; case 258: s += 603; case 261: s += 610; case 264: s += 617; case 267: s += 624;
      case 270: s += 631; case 273: s += 638; case 276: s += 645; case 279: s += 652; case 282: s += 659; case 285: s += 666;
      case 288: s += 673; case 291: s += 680; case 294: s += 687; case 297: s += 694; case 300: s += 701; case 303: s += 708;
      case 306: s += 715; case 309: s += 722; case 312: s += 729; case 315: s += 736; case 318: s += 743; case 321: s += 750;
      case 324: s += 757; case 327: s += 764; case 330: s += 771; case 333: s += 778; case 336: s += 785; case 339: s += 792;
      case 342: s += 799; case 345: s += 806; case 348: s += 813; case 351: s += 820; case 354: s += 827; case 357: s += 834;
      case 360: s += 841; case 363: s += 848; case 366: s += 855; case 369: s += 862; case 372: s += 869; case 375: s += 876;
      case 378: s += 883; case 381: s += 890; case 384: s += 897; case 387: s += 904; case 390: s += 911; case 393: s += 918;
      case 396: s += 925; case 399: s += 932; case 402: s += 939; case 405: s += 946; case 408: s += 953; case 411: s += 960;
      case 414: s += 967; case 417: s += 974; case 420: s += 981; case 423: s += 988; case 426: s += 995; case 429: s += 1002;
      case 432: s += 1009; case 435: s += 1016; case 438: s += 1023; case 441: s += 1030; case 444: s += 1037; case 447: s += 1044;
      case 450: s += 1051; case 453: s += 1058; case 456: s += 1065; case 459: s += 1072; case 462: s += 1079; case 465: s += 1086;
      case 468: s += 1093; case 471: s += 1100; case 474: s += 1107; case 477: s += 1114; case 480: s += 1121; case 483: s += 1128;
      case 486: s += 1135; case 489: s += 1142; case 492: s += 1149; case 495: s += 1156; case 498: s += 1163; case 501: s += 1170;
      case 504: s += 1177; case 507: s += 1184; case 510: s += 1191; case 513: s += 1198; case 516: s += 1205; case 519: s += 1212;
      case 522: s += 1219; case 525: s += 1226; case 528: s += 1233; case 531: s += 1240; case 534: s += 1247; case 537: s += 1254;
      case 540: s += 1261; case 543: s += 1268; case 546: s += 1275; case 549: s += 1282; case 552: s += 1289; case 555: s += 1296;
      case 558: s += 1303; case 561: s += 1310; case 564: s += 1317; case 567: s += 1324; case 570: s += 1331; case 573: s += 1338;
      case 576: s += 1345; case 579: s += 1352; case 582: s += 1359; case 585: s += 1366; case 588: s += 1373; case 591: s += 1380;
      case 594: s += 1387; case 597: s += 1394; case 600: s += 1401; case 603: s += 1408; case 606: s += 1415; case 609: s += 1422;
      case 612: s += 1429; case 615: s += 1436; case 618: s += 1443; case 621: s += 1450; case 624: s += 1457; case 627: s += 1464;
      case 630: s += 1471; case 633: s += 1478; case 636: s += 1485; case 639: s += 1492; case 642: s += 1499; case 645: s += 1506;
      case 648: s += 1513; case 651: s += 1520; case 654: s += 1527; case 657: s += 1534; case 660: s += 1541; case 663: s += 1548;
      case 666: s += 1555; case 669: s += 1562; case 672: s += 1569; case 675: s += 1576; case 678: s += 1583; case 681: s += 1590;
      case 684: s += 1597; case 687: s += 1604; case 690: s += 1611; case 693: s += 1618; case 696: s += 1625; case 699: s += 1632;
      case 702: s += 1639; case 705: s += 1646; case 708: s += 1653; case 711: s += 1660; case 714: s += 1667; case 717: s += 1674;
      case 720: s += 1681; case 723: s += 1688; case 726: s += 1695; case 729: s += 1702; case 732: s += 1709; case 735: s += 1716;
      case 738: s += 1723; case 741: s += 1730; case 744: s += 1737; case 747: s += 1744; case 750: s += 1751; case 753: s += 1758;
      case 756: s += 1765; case 759: s += 1772; case 762: s += 1779; case 765: s += 1786; case 768: s += 1793; case 771: s += 1800;
      case 774: s += 1807; case 777: s += 1814; case 780: s += 1821; case 783: s += 1828; case 786: s += 1835; case 789: s += 1842;
      case 792: s += 1849; case 795: s += 1856; case 798: s += 1863; case 801: s += 1870; case 804: s += 1877; case 807: s += 1884;
      case 810: s += 1891; case 813: s += 1898; case 816: s += 1905; case 819: s += 1912; case 822: s += 1919; case 825: s += 1926;
      case 828: s += 1933; case 831: s += 1940; case 834: s += 1947; case 837: s += 1954; case 840: s += 1961; case 843: s += 1968;
      case 846: s += 1975; case 849: s += 1982; case 852: s += 1989; case 855: s += 1996; case 858: s += 2003; case 861: s += 2010;
      case 864: s += 2017; case 867: s += 2024; case 870: s += 2031; case 873: s += 2038; case 876: s += 2045; case 879: s += 2052;
      case 882: s += 2059; case 885: s += 2066; case 888: s += 2073; case 891: s += 2080; case 894: s += 2087; case 897: s += 2094;
      case 900: s += 2101; case 903: s += 2108; case 906: s += 2115; case 909: s += 2122; case 912: s += 2129; case 915: s += 2136;
      case 918: s += 2143; case 921: s += 2150; case 924: s += 2157; case 927: s += 2164; case 930: s += 2171; case 933: s += 2178;
      case 936: s += 2185; case 939: s += 2192; case 942: s += 2199; case 945: s += 2206; case 948: s += 2213; case 951: s += 2220;
      case 954: s += 2227; case 957: s += 2234; case 960: s += 2241; case 963: s += 2248; case 966: s += 2255; case 969: s += 2262;
      case 972: s += 2269; case 975: s += 2276; case 978: s += 2283; case 981: s += 2290; case 984: s += 2297; case 987: s += 2304;
      case 990: s += 2311; case 993: s += 2318; case 996: s += 2325; case 999: s += 2332; case 1002: s += 2339; case 1005: s += 2346;
      case 1008: s += 2353; case 1011: s += 2360; case 1014: s += 2367; case 1017: s += 2374; case 1020: s += 2381; case 1023: s += 2388;
      case 1026: s += 2395; case 1029: s += 2402; case 1032: s += 2409; case 1035: s += 2416; case 1038: s += 2423; case 1041: s += 2430;
      case 1044: s += 2437; case 1047: s += 2444; case 1050: s += 2451; case 1053: s += 2458; case 1056: s += 2465; case 1059: s += 2472;
      case 1062: s += 2479; case 1065: s += 2486; case 1068: s += 2493; case 1071: s += 2500; case 1074: s += 2507; case 1077: s += 2514;
      case 1080: s += 2521; case 1083: s += 2528; case 1086: s += 2535; case 1089: s += 2542; case 1092: s += 2549; case 1095: s += 2556;
      case 1098: s += 2563; case 1101: s += 2570; case 1104: s += 2577; case 1107: s += 2584; case 1110: s += 2591; case 1113: s += 2598;
      case 1116: s += 2605; case 1119: s += 2612; case 1122: s += 2619; case 1125: s += 2626; case 1128: s += 2633; case 1131: s += 2640;
      case 1134: s += 2647; case 1137: s += 2654; case 1140: s += 2661; case 1143: s += 2668; case 1146: s += 2675; case 1149: s += 2682;
      case 1152: s += 2689; case 1155: s += 2696; case 1158: s += 2703; case 1161: s += 2710; case 1164: s += 2717; case 1167: s += 2724;
      case 1170: s += 2731; case 1173: s += 2738; case 1176: s += 2745; case 1179: s += 2752; case 1182: s += 2759; case 1185: s += 2766;
      case 1188: s += 2773; case 1191: s += 2780; case 1194: s += 2787; case 1197: s += 2794; case 1200: s += 2801; case 1203: s += 2808;
      case 1206: s += 2815; case 1209: s += 2822; case 1212: s += 2829; case 1215: s += 2836; case 1218: s += 2843; case 1221: s += 2850;
      case 1224: s += 2857; case 1227: s += 2864; case 1230: s += 2871; case 1233: s += 2878; case 1236: s += 2885; case 1239: s += 2892;
      case 1242: s += 2899; case 1245: s += 2906; case 1248: s += 2913; case 1251: s += 2920; case 1254: s += 2927; case 1257: s += 2934;
      case 1260: s += 2941; case 1263: s += 2948; case 1266: s += 2955; case 1269: s += 2962; case 1272: s += 2969; case 1275: s += 2976;
      case 1278: s += 2983; case 1281: s += 2990; case 1284: s += 2997; case 1287: s += 3004; case 1290: s += 3011; case 1293: s += 3018;
      case 1296: s += 3025; case 1299: s += 3032; case 1302: s += 3039; case 1305: s += 3046; case 1308: s += 3053; case 1311: s += 3060;
      case 1314: s += 3067; case 1317: s += 3074; case 1320: s += 3081; case 1323: s += 3088; case 1326: s += 3095; case 1329: s += 3102;
      case 1332: s += 3109; case 1335: s += 3116; case 1338: s += 3123; case 1341: s += 3130; case 1344: s += 3137; case 1347: s += 3144;
      case 1350: s += 3151; case 1353: s += 3158; case 1356: s += 3165; case 1359: s += 3172; case 1362: s += 3179; case 1365: s += 3186;
      case 1368: s += 3193; case 1371: s += 3200; case 1374: s += 3207; case 1377: s += 3214; case 1380: s += 3221; case 1383: s += 3228;
      case 1386: s += 3235; case 1389: s += 3242; case 1392: s += 3249; case 1395: s += 3256; case 1398: s += 3263; case 1401: s += 3270;
      case 1404: s += 3277; case 1407: s += 3284; case 1410: s += 3291; case 1413: s += 3298; case 1416: s += 3305; case 1419: s += 3312;
      case 1422: s += 3319; case 1425: s += 3326; case 1428: s += 3333; case 1431: s += 3340; case 1434: s += 3347; case 1437: s += 3354;
      case 1440: s += 3361; case 1443: s += 3368; case 1446: s += 3375; case 1449: s += 3382; case 1452: s += 3389; case 1455: s += 3396;
      case 1458: s += 3403; case 1461: s += 3410; case 1464: s += 3417; case 1467: s += 3424; case 1470: s += 3431; case 1473: s += 3438;
      case 1476: s += 3445; case 1479: s += 3452; case 1482: s += 3459; case 1485: s += 3466; case 1488: s += 3473; case 1491: s += 3480;
      case 1494: s += 3487; case 1497: s += 3494; case 1500: s += 3501; case 1503: s += 3508; case 1506: s += 3515; case 1509: s += 3522;
      case 1512: s += 3529; case 1515: s += 3536; case 1518: s += 3543; case 1521: s += 3550; case 1524: s += 3557; case 1527: s += 3564;
      case 1530: s += 3571; case 1533: s += 3578; case 1536: s += 3585; case 1539: s += 3592; case 1542: s += 3599; case 1545: s += 3606;
      case 1548: s += 3613; case 1551: s += 3620; case 1554: s += 3627; case 1557: s += 3634; case 1560: s += 3641; case 1563: s += 3648;
      case 1566: s += 3655; case 1569: s += 3662; case 1572: s += 3669; case 1575: s += 3676; case 1578: s += 3683; case 1581: s += 3690;
      case 1584: s += 3697; case 1587: s += 3704;
      default: s += 3;
    }
    return s;
  }

  static int dense(int a) {
    switch (a) {
      case 0: return 1; case 3: return 8; case 6: return 15; case 9: return 22; case 12: return 29; case 15: return 36;
      case 18: return 43; case 21: return 50; case 24: return 57; case 27: return 64; case 30: return 71; case 33: return 78;
      case 36: return 85; case 39: return 92; case 42: return 99; case 45: return 106; case 48: return 113; case 51: return 120;
      case 54: return 127; case 57: return 134; case 60: return 141; case 63: return 148; case 66: return 155; case 69: return 162;
      case 72: return 169; case 75: return 176; case 78: return 183; case 81: return 190; case 84: return 197; case 87: return 204;
      case 90: return 211; case 93: return 218; case 96: return 225; case 99: return 232; case 102: return 239; case 105: return 246;
      case 108: return 253; case 111: return 260; case 114: return 267; case 117: return 274; case 120: return 281; case 123: return 288;
      case 126: return 295; case 129: return 302; case 132: return 309; case 135: return 316; case 138: return 323; case 141: return 330;
      case 144: return 337; case 147: return 344; case 150: return 351; case 153: return 358; case 156: return 365; case 159: return 372;
      case 162: return 379; case 165: return 386; case 168: return 393; case 171: return 400; case 174: return 407; case 177: return 414;
      case 180: return 421; case 183: return 428; case 186: return 435; case 189: return 442; case 192: return 449; case 195: return 456;
      case 198: return 463; case 201: return 470; case 204: return 477; case 207: return 484; case 210: return 491; case 213: return 498;
      case 216: return 505; case 219: return 512; case 222: return 519; case 225: return 526; case 228: return 533; case 231: return 540;
      case 234: return 547; case 237: return 554; case 240: return 561; case 243: return 568; case 246: return 575; case 249: return 582;
      case 252: return 589; case 255: return 596; case 258: return 603; case 261: return 610; case 264: return 617; case 267: return 624;
      case 270: return 631; case 273: return 638; case 276: return 645; case 279: return 652; case 282: return 659; case 285: return 666;
      case 288: return 673; case 291: return 680; case 294: return 687; case 297: return 694; case 300: return 701; case 303: return 708;
      case 306: return 715; case 309: return 722; case 312: return 729; case 315: return 736; case 318: return 743; case 321: return 750;
      case 324: return 757; case 327: return 764; case 330: return 771; case 333: return 778; case 336: return 785; case 339: return 792;
      case 342: return 799; case 345: return 806; case 348: return 813; case 351: return 820; case 354: return 827; case 357: return 834;
      case 360: return 841; case 363: return 848; case 366: return 855; case 369: return 862; case 372: return 869; case 375: return 876;
      case 378: return 883; case 381: return 890; case 384: return 897; case 387: return 904; case 390: return 911; case 393: return 918;
      case 396: return 925; case 399: return 932; case 402: return 939; case 405: return 946; case 408: return 953; case 411: return 960;
      case 414: return 967; case 417: return 974; case 420: return 981; case 423: return 988; case 426: return 995; case 429: return 1002;
      case 432: return 1009; case 435: return 1016; case 438: return 1023; case 441: return 1030; case 444: return 1037; case 447: return 1044;
      case 450: return 1051; case 453: return 1058; case 456: return 1065; case 459: return 1072; case 462: return 1079; case 465: return 1086;
      case 468: return 1093; case 471: return 1100; case 474: return 1107; case 477: return 1114; case 480: return 1121; case 483: return 1128;
      case 486: return 1135; case 489: return 1142; case 492: return 1149; case 495: return 1156; case 498: return 1163; case 501: return 1170;
      case 504: return 1177; case 507: return 1184; case 510: return 1191; case 513: return 1198; case 516: return 1205; case 519: return 1212;
      case 522: return 1219; case 525: return 1226; case 528: return 1233; case 531: return 1240; case 534: return 1247; case 537: return 1254;
      case 540: return 1261; case 543: return 1268; case 546: return 1275; case 549: return 1282; case 552: return 1289; case 555: return 1296;
      case 558: return 1303; case 561: return 1310; case 564: return 1317; case 567: return 1324; case 570: return 1331; case 573: return 1338;
      case 576: return 1345; case 579: return 1352; case 582: return 1359; case 585: return 1366; case 588: return 1373; case 591: return 1380;
      case 594: return 1387; case 597: return 1394; case 600: return 1401; case 603: return 1408; case 606: return 1415; case 609: return 1422;
      case 612: return 1429; case 615: return 1436; case 618: return 1443; case 621: return 1450; case 624: return 1457; case 627: return 1464;
      case 630: return 1471; case 633: return 1478; case 636: return 1485; case 639: return 1492; case 642: return 1499; case 645: return 1506;
      case 648: return 1513; case 651: return 1520; case 654: return 1527; case 657: return 1534; case 660: return 1541; case 663: return 1548;
      case 666: return 1555; case 669: return 1562; case 672: return 1569; case 675: return 1576; case 678: return 1583; case 681: return 1590;
      case 684: return 1597; case 687: return 1604; case 690: return 1611; case 693: return 1618; case 696: return 1625; case 699: return 1632;
      case 702: return 1639; case 705: return 1646; case 708: return 1653; case 711: return 1660; case 714: return 1667; case 717: return 1674;
      case 720: return 1681; case 723: return 1688; case 726: return 1695; case 729: return 1702; case 732: return 1709; case 735: return 1716;
      case 738: return 1723; case 741: return 1730; case 744: return 1737; case 747: return 1744; case 750: return 1751; case 753: return 1758;
      case 756: return 1765; case 759: return 1772; case 762: return 1779; case 765: return 1786; case 768: return 1793; case 771: return 1800;
      case 774: return 1807; case 777: return 1814; case 780: return 1821; case 783: return 1828; case 786: return 1835; case 789: return 1842;
      case 792: return 1849; case 795: return 1856; case 798: return 1863; case 801: return 1870; case 804: return 1877; case 807: return 1884;
      case 810: return 1891; case 813: return 1898; case 816: return 1905; case 819: return 1912; case 822: return 1919; case 825: return 1926;
      case 828: return 1933; case 831: return 1940; case 834: return 1947; case 837: return 1954; case 840: return 1961; case 843: return 1968;
      case 846: return 1975; case 849: return 1982; case 852: return 1989; case 855: return 1996; case 858: return 2003; case 861: return 2010;
      case 864: return 2017; case 867: return 2024; case 870: return 2031; case 873: return 2038; case 876: return 2045; case 879: return 2052;
      case 882: return 2059; case 885: return 2066; case 888: return 2073; case 891: return 2080; case 894: return 2087; case 897: return 2094;
      case 900: return 2101; case 903: return 2108; case 906: return 2115; case 909: return 2122; case 912: return 2129; case 915: return 2136;
      case 918: return 2143; case 921: return 2150; case 924: return 2157; case 927: return 2164; case 930: return 2171; case 933: return 2178;
      case 936: return 2185; case 939: return 2192; case 942: return 2199; case 945: return 2206; case 948: return 2213; case 951: return 2220;
      case 954: return 2227; case 957: return 2234; case 960: return 2241; case 963: return 2248; case 966: return 2255; case 969: return 2262;
      case 972: return 2269; case 975: return 2276; case 978: return 2283; case 981: return 2290; case 984: return 2297; case 987: return 2304;
      case 990: return 2311; case 993: return 2318; case 996: return 2325; case 999: return 2332; case 1002: return 2339; case 1005: return 2346;
      case 1008: return 2353; case 1011: return 2360; case 1014: return 2367; case 1017: return 2374; case 1020: return 2381; case 1023: return 2388;
      case 1026: return 2395; case 1029: return 2402; case 1032: return 2409; case 1035: return 2416; case 1038: return 2423; case 1041: return 2430;
      case 1044: return 2437; case 1047: return 2444; case 1050: return 2451; case 1053: return 2458; case 1056: return 2465; case 1059: return 2472;
      case 1062: return 2479; case 1065: return 2486; case 1068: return 2493; case 1071: return 2500; case 1074: return 2507; case 1077: return 2514;
      case 1080: return 2521; case 1083: return 2528; case 1086: return 2535; case 1089: return 2542; case 1092: return 2549; case 1095: return 2556;
      case 1098: return 2563; case 1101: return 2570; case 1104: return 2577; case 1107: return 2584; case 1110: return 2591; case 1113: return 2598;
      case 1116: return 2605; case 1119: return 2612; case 1122: return 2619; case 1125: return 2626; case 1128: return 2633; case 1131: return 2640;
      case 1134: return 2647; case 1137: return 2654; case 1140: return 2661; case 1143: return 2668; case 1146: return 2675; case 1149: return 2682;
      case 1152: return 2689; case 1155: return 2696; case 1158: return 2703; case 1161: return 2710; case 1164: return 2717; case 1167: return 2724;
      case 1170: return 2731; case 1173: return 2738; case 1176: return 2745; case 1179: return 2752; case 1182: return 2759; case 1185: return 2766;
      case 1188: return 2773; case 1191: return 2780; case 1194: return 2787; case 1197: return 2794; case 1200: return 2801; case 1203: return 2808;
      case 1206: return 2815; case 1209: return 2822; case 1212: return 2829; case 1215: return 2836; case 1218: return 2843; case 1221: return 2850;
      case 1224: return 2857; case 1227: return 2864; case 1230: return 2871; case 1233: return 2878; case 1236: return 2885; case 1239: return 2892;
      case 1242: return 2899; case 1245: return 2906; case 1248: return 2913; case 1251: return 2920; case 1254: return 2927; case 1257: return 2934;
      case 1260: return 2941; case 1263: return 2948; case 1266: return 2955; case 1269: return 2962; case 1272: return 2969; case 1275: return 2976;
      case 1278: return 2983; case 1281: return 2990; case 1284: return 2997; case 1287: return 3004; case 1290: return 3011; case 1293: return 3018;
      case 1296: return 3025; case 1299: return 3032; case 1302: return 3039; case 1305: return 3046; case 1308: return 3053; case 1311: return 3060;
      case 1314: return 3067; case 1317: return 3074; case 1320: return 3081; case 1323: return 3088; case 1326: return 3095; case 1329: return 3102;
      case 1332: return 3109; case 1335: return 3116; case 1338: return 3123; case 1341: return 3130; case 1344: return 3137; case 1347: return 3144;
      case 1350: return 3151; case 1353: return 3158; case 1356: return 3165; case 1359: return 3172; case 1362: return 3179; case 1365: return 3186;
      case 1368: return 3193; case 1371: return 3200; case 1374: return 3207; case 1377: return 3214; case 1380: return 3221; case 1383: return 3228;
      case 1386: return 3235; case 1389: return 3242; case 1392: return 3249; case 1395: return 3256; case 1398: return 3263; case 1401: return 3270;
      case 1404: return 3277; case 1407: return 3284; case 1410: return 3291; case 1413: return 3298; case 1416: return 3305; case 1419: return 3312;
      case 1422: return 3319; case 1425: return 3326; case 1428: return 3333; case 1431: return 3340; case 1434: return 3347; case 1437: return 3354;
      case 1440: return 3361; case 1443: return 3368; case 1446: return 3375; case 1449: return 3382; case 1452: return 3389; case 1455: return 3396;
      case 1458: return 3403; case 1461: return 3410; case 1464: return 3417; case 1467: return 3424; case 1470: return 3431; case 1473: return 3438;
      case 1476: return 3445; case 1479: return 3452; case 1482: return 3459; case 1485: return 3466; case 1488: return 3473; case 1491: return 3480;
      case 1494: return 3487; case 1497: return 3494; case 1500: return 3501; case 1503: return 3508; case 1506: return 3515; case 1509: return 3522;
      case 1512: return 3529; case 1515: return 3536; case 1518: return 3543; case 1521: return 3550; case 1524: return 3557; case 1527: return 3564;
      case 1530: return 3571; case 1533: return 3578; case 1536: return 3585; case 1539: return 3592; case 1542: return 3599; case 1545: return 3606;
      case 1548: return 3613; case 1551: return 3620; case 1554: return 3627; case 1557: return 3634; case 1560: return 3641; case 1563: return 3648;
      case 1566: return 3655; case 1569: return 3662; case 1572: return 3669; case 1575: return 3676; case 1578: return 3683; case 1581: return 3690;
      case 1584: return 3697; case 1587: return 3704;
      default: return -1;
    }
  }

  static int sparse(int a) {
    switch (a) {
      case -3000: return 2; case -2980: return 7; case -2960: return 12; case -2940: return 17; case -2920: return 22; case -2900: return 27;
      case -2880: return 32; case -2860: return 37; case -2840: return 42; case -2820: return 47; case -2800: return 52; case -2780: return 57;
      case -2760: return 62; case -2740: return 67; case -2720: return 72; case -2700: return 77; case -2680: return 82; case -2660: return 87;
      case -2640: return 92; case -2620: return 97; case -2600: return 102; case -2580: return 107; case -2560: return 112; case -2540: return 117;
      case -2520: return 122; case -2500: return 127; case -2480: return 132; case -2460: return 137; case -2440: return 142; case -2420: return 147;
      case -2400: return 152; case -2380: return 157; case -2360: return 162; case -2340: return 167; case -2320: return 172; case -2300: return 177;
      case -2280: return 182; case -2260: return 187; case -2240: return 192; case -2220: return 197; case -2200: return 202; case -2180: return 207;
      case -2160: return 212; case -2140: return 217; case -2120: return 222; case -2100: return 227; case -2080: return 232; case -2060: return 237;
      case -2040: return 242; case -2020: return 247; case -2000: return 252; case -1980: return 257; case -1960: return 262; case -1940: return 267;
      case -1920: return 272; case -1900: return 277; case -1880: return 282; case -1860: return 287; case -1840: return 292; case -1820: return 297;
      case -1800: return 302; case -1780: return 307; case -1760: return 312; case -1740: return 317; case -1720: return 322; case -1700: return 327;
      case -1680: return 332; case -1660: return 337; case -1640: return 342; case -1620: return 347; case -1600: return 352; case -1580: return 357;
      case -1560: return 362; case -1540: return 367; case -1520: return 372; case -1500: return 377; case -1480: return 382; case -1460: return 387;
      case -1440: return 392; case -1420: return 397; case -1400: return 402; case -1380: return 407; case -1360: return 412; case -1340: return 417;
      case -1320: return 422; case -1300: return 427; case -1280: return 432; case -1260: return 437; case -1240: return 442; case -1220: return 447;
      case -1200: return 452; case -1180: return 457; case -1160: return 462; case -1140: return 467; case -1120: return 472; case -1100: return 477;
      case -1080: return 482; case -1060: return 487; case -1040: return 492; case -1020: return 497; case -1000: return 502; case -980: return 507;
      case -960: return 512; case -940: return 517; case -920: return 522; case -900: return 527; case -880: return 532; case -860: return 537;
      case -840: return 542; case -820: return 547; case -800: return 552; case -780: return 557; case -760: return 562; case -740: return 567;
      case -720: return 572; case -700: return 577; case -680: return 582; case -660: return 587; case -640: return 592; case -620: return 597;
      case -600: return 602; case -580: return 607; case -560: return 612; case -540: return 617; case -520: return 622; case -500: return 627;
      case -480: return 632; case -460: return 637; case -440: return 642; case -420: return 647; case -400: return 652; case -380: return 657;
      case -360: return 662; case -340: return 667; case -320: return 672; case -300: return 677; case -280: return 682; case -260: return 687;
      case -240: return 692; case -220: return 697; case -200: return 702; case -180: return 707; case -160: return 712; case -140: return 717;
      case -120: return 722; case -100: return 727; case -80: return 732; case -60: return 737; case -40: return 742; case -20: return 747;
      case 0: return 752; case 20: return 757; case 40: return 762; case 60: return 767; case 80: return 772; case 100: return 777;
      case 120: return 782; case 140: return 787; case 160: return 792; case 180: return 797; case 200: return 802; case 220: return 807;
      case 240: return 812; case 260: return 817; case 280: return 822; case 300: return 827; case 320: return 832; case 340: return 837;
      case 360: return 842; case 380: return 847; case 400: return 852; case 420: return 857; case 440: return 862; case 460: return 867;
      case 480: return 872; case 500: return 877; case 520: return 882; case 540: return 887; case 560: return 892; case 580: return 897;
      case 600: return 902; case 620: return 907; case 640: return 912; case 660: return 917; case 680: return 922; case 700: return 927;
      case 720: return 932; case 740: return 937; case 760: return 942; case 780: return 947; case 800: return 952; case 820: return 957;
      case 840: return 962; case 860: return 967; case 880: return 972; case 900: return 977; case 920: return 982; case 940: return 987;
      case 960: return 992; case 980: return 997; case 1000: return 1002; case 1020: return 1007; case 1040: return 1012; case 1060: return 1017;
      case 1080: return 1022; case 1100: return 1027; case 1120: return 1032; case 1140: return 1037; case 1160: return 1042; case 1180: return 1047;
      case 1200: return 1052; case 1220: return 1057; case 1240: return 1062; case 1260: return 1067; case 1280: return 1072; case 1300: return 1077;
      case 1320: return 1082; case 1340: return 1087; case 1360: return 1092; case 1380: return 1097; case 1400: return 1102; case 1420: return 1107;
      case 1440: return 1112; case 1460: return 1117; case 1480: return 1122; case 1500: return 1127; case 1520: return 1132; case 1540: return 1137;
      case 1560: return 1142; case 1580: return 1147; case 1600: return 1152; case 1620: return 1157; case 1640: return 1162; case 1660: return 1167;
      case 1680: return 1172; case 1700: return 1177; case 1720: return 1182; case 1740: return 1187; case 1760: return 1192; case 1780: return 1197;
      case 1800: return 1202; case 1820: return 1207; case 1840: return 1212; case 1860: return 1217; case 1880: return 1222; case 1900: return 1227;
      case 1920: return 1232; case 1940: return 1237; case 1960: return 1242; case 1980: return 1247; case 2000: return 1252; case 2020: return 1257;
      case 2040: return 1262; case 2060: return 1267; case 2080: return 1272; case 2100: return 1277; case 2120: return 1282; case 2140: return 1287;
      case 2160: return 1292; case 2180: return 1297; case 2200: return 1302; case 2220: return 1307; case 2240: return 1312; case 2260: return 1317;
      case 2280: return 1322; case 2300: return 1327; case 2320: return 1332; case 2340: return 1337; case 2360: return 1342; case 2380: return 1347;
      case 2400: return 1352; case 2420: return 1357; case 2440: return 1362; case 2460: return 1367; case 2480: return 1372; case 2500: return 1377;
      case 2520: return 1382; case 2540: return 1387; case 2560: return 1392; case 2580: return 1397; case 2600: return 1402; case 2620: return 1407;
      case 2640: return 1412; case 2660: return 1417; case 2680: return 1422; case 2700: return 1427; case 2720: return 1432; case 2740: return 1437;
      case 2760: return 1442; case 2780: return 1447; case 2800: return 1452; case 2820: return 1457; case 2840: return 1462; case 2860: return 1467;
      case 2880: return 1472; case 2900: return 1477; case 2920: return 1482; case 2940: return 1487; case 2960: return 1492; case 2980: return 1497;
      case 3000: return 1502; case 3020: return 1507; case 3040: return 1512; case 3060: return 1517; case 3080: return 1522; case 3100: return 1527;
      case 3120: return 1532; case 3140: return 1537; case 3160: return 1542; case 3180: return 1547; case 3200: return 1552; case 3220: return 1557;
      case 3240: return 1562; case 3260: return 1567; case 3280: return 1572; case 3300: return 1577; case 3320: return 1582; case 3340: return 1587;
      case 3360: return 1592; case 3380: return 1597; case 3400: return 1602; case 3420: return 1607; case 3440: return 1612; case 3460: return 1617;
      case 3480: return 1622; case 3500: return 1627; case 3520: return 1632; case 3540: return 1637; case 3560: return 1642; case 3580: return 1647;
      case 3600: return 1652; case 3620: return 1657; case 3640: return 1662; case 3660: return 1667; case 3680: return 1672; case 3700: return 1677;
      case 3720: return 1682; case 3740: return 1687; case 3760: return 1692; case 3780: return 1697; case 3800: return 1702; case 3820: return 1707;
      case 3840: return 1712; case 3860: return 1717; case 3880: return 1722; case 3900: return 1727; case 3920: return 1732; case 3940: return 1737;
      case 3960: return 1742; case 3980: return 1747; case 4000: return 1752; case 4020: return 1757; case 4040: return 1762; case 4060: return 1767;
      case 4080: return 1772; case 4100: return 1777; case 4120: return 1782; case 4140: return 1787; case 4160: return 1792; case 4180: return 1797;
      case 4200: return 1802; case 4220: return 1807; case 4240: return 1812; case 4260: return 1817; case 4280: return 1822; case 4300: return 1827;
      case 4320: return 1832; case 4340: return 1837; case 4360: return 1842; case 4380: return 1847; case 4400: return 1852; case 4420: return 1857;
      case 4440: return 1862; case 4460: return 1867; case 4480: return 1872; case 4500: return 1877; case 4520: return 1882; case 4540: return 1887;
      case 4560: return 1892; case 4580: return 1897; case 4600: return 1902; case 4620: return 1907; case 4640: return 1912; case 4660: return 1917;
      case 4680: return 1922; case 4700: return 1927; case 4720: return 1932; case 4740: return 1937; case 4760: return 1942; case 4780: return 1947;
      case 4800: return 1952; case 4820: return 1957; case 4840: return 1962; case 4860: return 1967; case 4880: return 1972; case 4900: return 1977;
      case 4920: return 1982; case 4940: return 1987; case 4960: return 1992; case 4980: return 1997; case 5000: return 2002; case 5020: return 2007;
      case 5040: return 2012; case 5060: return 2017; case 5080: return 2022; case 5100: return 2027; case 5120: return 2032; case 5140: return 2037;
      case 5160: return 2042; case 5180: return 2047; case 5200: return 2052; case 5220: return 2057; case 5240: return 2062; case 5260: return 2067;
      case 5280: return 2072; case 5300: return 2077; case 5320: return 2082; case 5340: return 2087; case 5360: return 2092; case 5380: return 2097;
      case 5400: return 2102; case 5420: return 2107; case 5440: return 2112; case 5460: return 2117; case 5480: return 2122; case 5500: return 2127;
      case 5520: return 2132; case 5540: return 2137; case 5560: return 2142; case 5580: return 2147; case 5600: return 2152; case 5620: return 2157;
      case 5640: return 2162; case 5660: return 2167; case 5680: return 2172; case 5700: return 2177; case 5720: return 2182; case 5740: return 2187;
      case 5760: return 2192; case 5780: return 2197; case 5800: return 2202; case 5820: return 2207; case 5840: return 2212; case 5860: return 2217;
      case 5880: return 2222; case 5900: return 2227; case 5920: return 2232; case 5940: return 2237; case 5960: return 2242; case 5980: return 2247;
      case 6000: return 2252; case 6020: return 2257; case 6040: return 2262; case 6060: return 2267; case 6080: return 2272; case 6100: return 2277;
      case 6120: return 2282; case 6140: return 2287; case 6160: return 2292; case 6180: return 2297; case 6200: return 2302; case 6220: return 2307;
      case 6240: return 2312; case 6260: return 2317; case 6280: return 2322; case 6300: return 2327; case 6320: return 2332; case 6340: return 2337;
      case 6360: return 2342; case 6380: return 2347; case 6400: return 2352; case 6420: return 2357; case 6440: return 2362; case 6460: return 2367;
      case 6480: return 2372; case 6500: return 2377; case 6520: return 2382; case 6540: return 2387; case 6560: return 2392; case 6580: return 2397;
      case 6600: return 2402; case 6620: return 2407; case 6640: return 2412; case 6660: return 2417; case 6680: return 2422; case 6700: return 2427;
      case 6720: return 2432; case 6740: return 2437; case 6760: return 2442; case 6780: return 2447; case 6800: return 2452; case 6820: return 2457;
      case 6840: return 2462; case 6860: return 2467; case 6880: return 2472; case 6900: return 2477; case 6920: return 2482; case 6940: return 2487;
      case 6960: return 2492; case 6980: return 2497; case 7000: return 2502; case 7020: return 2507; case 7040: return 2512; case 7060: return 2517;
      case 7080: return 2522; case 7100: return 2527; case 7120: return 2532; case 7140: return 2537; case 7160: return 2542; case 7180: return 2547;
      case 7200: return 2552; case 7220: return 2557; case 7240: return 2562; case 7260: return 2567; case 7280: return 2572; case 7300: return 2577;
      case 7320: return 2582; case 7340: return 2587; case 7360: return 2592; case 7380: return 2597; case 7400: return 2602; case 7420: return 2607;
      case 7440: return 2612; case 7460: return 2617; case 7480: return 2622; case 7500: return 2627; case 7520: return 2632; case 7540: return 2637;
      case 7560: return 2642; case 7580: return 2647;
      default: return -7;
    }
  }

  static int chain(int a) {
    int s;
    if (a == 0) s = 1; else if (a == 3) s = 8; else if (a == 6) s = 15; else if (a == 9) s = 22; else
    if (a == 12) s = 29; else if (a == 15) s = 36; else if (a == 18) s = 43; else if (a == 21) s = 50; else
    if (a == 24) s = 57; else if (a == 27) s = 64; else if (a == 30) s = 71; else if (a == 33) s = 78; else
    if (a == 36) s = 85; else if (a == 39) s = 92; else if (a == 42) s = 99; else if (a == 45) s = 106; else
    if (a == 48) s = 113; else if (a == 51) s = 120; else if (a == 54) s = 127; else if (a == 57) s = 134; else
    if (a == 60) s = 141; else if (a == 63) s = 148; else if (a == 66) s = 155; else if (a == 69) s = 162; else
    if (a == 72) s = 169; else if (a == 75) s = 176; else if (a == 78) s = 183; else if (a == 81) s = 190; else
    if (a == 84) s = 197; else if (a == 87) s = 204; else if (a == 90) s = 211; else if (a == 93) s = 218; else
    if (a == 96) s = 225; else if (a == 99) s = 232; else if (a == 102) s = 239; else if (a == 105) s = 246; else
    if (a == 108) s = 253; else if (a == 111) s = 260; else if (a == 114) s = 267; else if (a == 117) s = 274; else
    if (a == 120) s = 281; else if (a == 123) s = 288; else if (a == 126) s = 295; else if (a == 129) s = 302; else
    if (a == 132) s = 309; else if (a == 135) s = 316; else if (a == 138) s = 323; else if (a == 141) s = 330; else
    if (a == 144) s = 337; else if (a == 147) s = 344; else if (a == 150) s = 351; else if (a == 153) s = 358; else
    if (a == 156) s = 365; else if (a == 159) s = 372; else if (a == 162) s = 379; else if (a == 165) s = 386; else
    if (a == 168) s = 393; else if (a == 171) s = 400; else if (a == 174) s = 407; else if (a == 177) s = 414; else
    if (a == 180) s = 421; else if (a == 183) s = 428; else if (a == 186) s = 435; else if (a == 189) s = 442; else
    if (a == 192) s = 449; else if (a == 195) s = 456; else if (a == 198) s = 463; else if (a == 201) s = 470; else
    if (a == 204) s = 477; else if (a == 207) s = 484; else if (a == 210) s = 491; else if (a == 213) s = 498; else
    if (a == 216) s = 505; else if (a == 219) s = 512; else if (a == 222) s = 519; else if (a == 225) s = 526; else
    if (a == 228) s = 533; else if (a == 231) s = 540; else if (a == 234) s = 547; else if (a == 237) s = 554; else
    if (a == 240) s = 561; else if (a == 243) s = 568; else if (a == 246) s = 575; else if (a == 249) s = 582; else
    if (a == 252) s = 589; else if (a == 255) s = 596; else if (a == 258) s = 603; else if (a == 261) s = 610; else
    if (a == 264) s = 617; else if (a == 267) s = 624; else if (a == 270) s = 631; else if (a == 273) s = 638; else
    if (a == 276) s = 645; else if (a == 279) s = 652; else if (a == 282) s = 659; else if (a == 285) s = 666; else
    if (a == 288) s = 673; else if (a == 291) s = 680; else if (a == 294) s = 687; else if (a == 297) s = 694; else
    if (a == 300) s = 701; else if (a == 303) s = 708; else if (a == 306) s = 715; else if (a == 309) s = 722; else
    if (a == 312) s = 729; else if (a == 315) s = 736; else if (a == 318) s = 743; else if (a == 321) s = 750; else
    if (a == 324) s = 757; else if (a == 327) s = 764; else if (a == 330) s = 771; else if (a == 333) s = 778; else
    if (a == 336) s = 785; else if (a == 339) s = 792; else if (a == 342) s = 799; else if (a == 345) s = 806; else
    if (a == 348) s = 813; else if (a == 351) s = 820; else if (a == 354) s = 827; else if (a == 357) s = 834; else
    if (a == 360) s = 841; else if (a == 363) s = 848; else if (a == 366) s = 855; else if (a == 369) s = 862; else
    if (a == 372) s = 869; else if (a == 375) s = 876; else if (a == 378) s = 883; else if (a == 381) s = 890; else
    if (a == 384) s = 897; else if (a == 387) s = 904; else if (a == 390) s = 911; else if (a == 393) s = 918; else
    if (a == 396) s = 925; else if (a == 399) s = 932; else if (a == 402) s = 939; else if (a == 405) s = 946; else
    if (a == 408) s = 953; else if (a == 411) s = 960; else if (a == 414) s = 967; else if (a == 417) s = 974; else
    if (a == 420) s = 981; else if (a == 423) s = 988; else if (a == 426) s = 995; else if (a == 429) s = 1002; else
    if (a == 432) s = 1009; else if (a == 435) s = 1016; else if (a == 438) s = 1023; else if (a == 441) s = 1030; else
    if (a == 444) s = 1037; else if (a == 447) s = 1044; else if (a == 450) s = 1051; else if (a == 453) s = 1058; else
    if (a == 456) s = 1065; else if (a == 459) s = 1072; else if (a == 462) s = 1079; else if (a == 465) s = 1086; else
    if (a == 468) s = 1093; else if (a == 471) s = 1100; else if (a == 474) s = 1107; else if (a == 477) s = 1114; else
    if (a == 480) s = 1121; else if (a == 483) s = 1128; else if (a == 486) s = 1135; else if (a == 489) s = 1142; else
    if (a == 492) s = 1149; else if (a == 495) s = 1156; else if (a == 498) s = 1163; else if (a == 501) s = 1170; else
    if (a == 504) s = 1177; else if (a == 507) s = 1184; else if (a == 510) s = 1191; else if (a == 513) s = 1198; else
    if (a == 516) s = 1205; else if (a == 519) s = 1212; else if (a == 522) s = 1219; else if (a == 525) s = 1226; else
    if (a == 528) s = 1233; else if (a == 531) s = 1240; else if (a == 534) s = 1247; else if (a == 537) s = 1254; else
    if (a == 540) s = 1261; else if (a == 543) s = 1268; else if (a == 546) s = 1275; else if (a == 549) s = 1282; else
    if (a == 552) s = 1289; else if (a == 555) s = 1296; else if (a == 558) s = 1303; else if (a == 561) s = 1310; else
    if (a == 564) s = 1317; else if (a == 567) s = 1324; else if (a == 570) s = 1331; else if (a == 573) s = 1338; else
    if (a == 576) s = 1345; else if (a == 579) s = 1352; else if (a == 582) s = 1359; else if (a == 585) s = 1366; else
    if (a == 588) s = 1373; else if (a == 591) s = 1380; else if (a == 594) s = 1387; else if (a == 597) s = 1394; else
    if (a == 600) s = 1401; else if (a == 603) s = 1408; else if (a == 606) s = 1415; else if (a == 609) s = 1422; else
    if (a == 612) s = 1429; else if (a == 615) s = 1436; else if (a == 618) s = 1443; else if (a == 621) s = 1450; else
    if (a == 624) s = 1457; else if (a == 627) s = 1464; else if (a == 630) s = 1471; else if (a == 633) s = 1478; else
    if (a == 636) s = 1485; else if (a == 639) s = 1492; else if (a == 642) s = 1499; else if (a == 645) s = 1506; else
    if (a == 648) s = 1513; else if (a == 651) s = 1520; else if (a == 654) s = 1527; else if (a == 657) s = 1534; else
    if (a == 660) s = 1541; else if (a == 663) s = 1548; else if (a == 666) s = 1555; else if (a == 669) s = 1562; else
    if (a == 672) s = 1569; else if (a == 675) s = 1576; else if (a == 678) s = 1583; else if (a == 681) s = 1590; else
    if (a == 684) s = 1597; else if (a == 687) s = 1604; else if (a == 690) s = 1611; else if (a == 693) s = 1618; else
    if (a == 696) s = 1625; else if (a == 699) s = 1632; else if (a == 702) s = 1639; else if (a == 705) s = 1646; else
    if (a == 708) s = 1653; else if (a == 711) s = 1660; else if (a == 714) s = 1667; else if (a == 717) s = 1674; else
    if (a == 720) s = 1681; else if (a == 723) s = 1688; else if (a == 726) s = 1695; else if (a == 729) s = 1702; else
    if (a == 732) s = 1709; else if (a == 735) s = 1716; else if (a == 738) s = 1723; else if (a == 741) s = 1730; else
    if (a == 744) s = 1737; else if (a == 747) s = 1744; else if (a == 750) s = 1751; else if (a == 753) s = 1758; else
    if (a == 756) s = 1765; else if (a == 759) s = 1772; else if (a == 762) s = 1779; else if (a == 765) s = 1786; else
    if (a == 768) s = 1793; else if (a == 771) s = 1800; else if (a == 774) s = 1807; else if (a == 777) s = 1814; else
    if (a == 780) s = 1821; else if (a == 783) s = 1828; else if (a == 786) s = 1835; else if (a == 789) s = 1842; else
    if (a == 792) s = 1849; else if (a == 795) s = 1856; else if (a == 798) s = 1863; else if (a == 801) s = 1870; else
    if (a == 804) s = 1877; else if (a == 807) s = 1884; else if (a == 810) s = 1891; else if (a == 813) s = 1898; else
    if (a == 816) s = 1905; else if (a == 819) s = 1912; else if (a == 822) s = 1919; else if (a == 825) s = 1926; else
    if (a == 828) s = 1933; else if (a == 831) s = 1940; else if (a == 834) s = 1947; else if (a == 837) s = 1954; else
    if (a == 840) s = 1961; else if (a == 843) s = 1968; else if (a == 846) s = 1975; else if (a == 849) s = 1982; else
    if (a == 852) s = 1989; else if (a == 855) s = 1996; else if (a == 858) s = 2003; else if (a == 861) s = 2010; else
    if (a == 864) s = 2017; else if (a == 867) s = 2024; else if (a == 870) s = 2031; else if (a == 873) s = 2038; else
    if (a == 876) s = 2045; else if (a == 879) s = 2052; else if (a == 882) s = 2059; else if (a == 885) s = 2066; else
    if (a == 888) s = 2073; else if (a == 891) s = 2080; else if (a == 894) s = 2087; else if (a == 897) s = 2094; else
    if (a == 900) s = 2101; else if (a == 903) s = 2108; else if (a == 906) s = 2115; else if (a == 909) s = 2122; else
    if (a == 912) s = 2129; else if (a == 915) s = 2136; else if (a == 918) s = 2143; else if (a == 921) s = 2150; else
    if (a == 924) s = 2157; else if (a == 927) s = 2164; else if (a == 930) s = 2171; else if (a == 933) s = 2178; else
    if (a == 936) s = 2185; else if (a == 939) s = 2192; else if (a == 942) s = 2199; else if (a == 945) s = 2206; else
    if (a == 948) s = 2213; else if (a == 951) s = 2220; else if (a == 954) s = 2227; else if (a == 957) s = 2234; else
    if (a == 960) s = 2241; else if (a == 963) s = 2248; else if (a == 966) s = 2255; else if (a == 969) s = 2262; else
    if (a == 972) s = 2269; else if (a == 975) s = 2276; else if (a == 978) s = 2283; else if (a == 981) s = 2290; else
    if (a == 984) s = 2297; else if (a == 987) s = 2304; else if (a == 990) s = 2311; else if (a == 993) s = 2318; else
    if (a == 996) s = 2325; else if (a == 999) s = 2332; else if (a == 1002) s = 2339; else if (a == 1005) s = 2346; else
    if (a == 1008) s = 2353; else if (a == 1011) s = 2360; else if (a == 1014) s = 2367; else if (a == 1017) s = 2374; else
    if (a == 1020) s = 2381; else if (a == 1023) s = 2388; else if (a == 1026) s = 2395; else if (a == 1029) s = 2402; else
    if (a == 1032) s = 2409; else if (a == 1035) s = 2416; else if (a == 1038) s = 2423; else if (a == 1041) s = 2430; else
    if (a == 1044) s = 2437; else if (a == 1047) s = 2444; else if (a == 1050) s = 2451; else if (a == 1053) s = 2458; else
    if (a == 1056) s = 2465; else if (a == 1059) s = 2472; else if (a == 1062) s = 2479; else if (a == 1065) s = 2486; else
    if (a == 1068) s = 2493; else if (a == 1071) s = 2500; else if (a == 1074) s = 2507; else if (a == 1077) s = 2514; else
    s = -1;
    return s;
  }

  public static void main(String[] args) {
    long sum = 0;
    int lines = 0;
    for (int a = -3010; a <= 3210; ++a) {
      int f = fallThrough(a), d = dense(a), p = sparse(a), c = chain(a);
      sum = sum * 31 + f;
      sum = sum * 31 + d;
      sum = sum * 31 + p;
      sum = sum * 31 + c;
      if (a % 97 == 0 || a == -3000 || a == 1587 || a == 1590 || a == 807 || a == 808 || a == 4180) {
        System.out.println(a + ": " + f + " " + d + " " + p + " " + c);
        ++lines;
      }
    }
    System.out.println(fallThrough(1587) + " " + dense(1587) + " " + sparse(4180) + " " + chain(807));
    System.out.println(fallThrough(Integer.MIN_VALUE) + " " + dense(Integer.MAX_VALUE) + " " + sparse(-3001) + " " + chain(810));
    System.out.println(lines + " lines, sum " + sum);
  }
}
