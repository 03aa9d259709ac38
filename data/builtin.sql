-- What a new data file holds before first use: the settings rows, the
-- built-in venues and events, and a few scoring systems. No meets, grades or
-- records: every school enters its own.
--
-- Rows are inserted in id order, since lists show catalogue rows in stored
-- order.

-- Settings. Row 1: one check-in copy, default printers, certificate
-- template 1, finalists drawn at random, three-digit bibs. Rows 2 and 3: A4
-- paper with 25 mm (order booklet) and 20 mm (other documents) margins; row 3
-- also one result-sheet copy. Row 4: the default class password.
INSERT INTO DAKZ9 (KZ0, KZ12, KZ13, KZ14, KZ15, KZ16, KZ17, KZ18, KZ19)
VALUES (1, 1, 0, 0, 0, 1, NULL, 1, 1);
INSERT INTO DAKZ9 (KZ0, KZ12, KZ13, KZ14, KZ15, KZ16, KZ17, KZ18, KZ19)
VALUES (2, 210, 297, 25, 25, 25, 25, NULL, NULL);
INSERT INTO DAKZ9 (KZ0, KZ12, KZ13, KZ14, KZ15, KZ16, KZ17, KZ18, KZ19)
VALUES (3, 210, 297, 20, 20, 20, 20, 1, NULL);
INSERT INTO DAKZ9 (KZ0, KZ12, KZ13, KZ14, KZ15, KZ16, KZ17, KZ18, KZ19)
VALUES (4, 3517, NULL, NULL, NULL, NULL, NULL, NULL, NULL);

-- Venues 1..11 cannot be deleted. Lane events run on a venue whose unit word
-- is 道; its size is the number of lanes. Field venues give athletes per group.
INSERT INTO DAKZ10 (KZ77, KZ78, KZ79, KZ80, KZ81) VALUES (1, '直道', 8, '道', '跑道的直道，用于60米、100米等');
INSERT INTO DAKZ10 (KZ77, KZ78, KZ79, KZ80, KZ81) VALUES (2, '弯道', 8, '道', '环形跑道，用于200米及以上的径赛');
INSERT INTO DAKZ10 (KZ77, KZ78, KZ79, KZ80, KZ81) VALUES (3, '栏道', 8, '道', '摆放栏架的直道，用于跨栏跑');
INSERT INTO DAKZ10 (KZ77, KZ78, KZ79, KZ80, KZ81) VALUES (4, '跳高场', 15, '人', '跳高架、横杆及海绵垫');
INSERT INTO DAKZ10 (KZ77, KZ78, KZ79, KZ80, KZ81) VALUES (5, '跳远沙坑', 15, '人', '助跑道及沙坑，用于跳远、三级跳远');
INSERT INTO DAKZ10 (KZ77, KZ78, KZ79, KZ80, KZ81) VALUES (6, '立定跳远区', 20, '人', '平整场地或立定跳远垫');
INSERT INTO DAKZ10 (KZ77, KZ78, KZ79, KZ80, KZ81) VALUES (7, '铅球场', 12, '人', '投掷圈及扇形落地区');
INSERT INTO DAKZ10 (KZ77, KZ78, KZ79, KZ80, KZ81) VALUES (8, '投掷场', 15, '人', '垒球、实心球、手榴弹的投掷区');
INSERT INTO DAKZ10 (KZ77, KZ78, KZ79, KZ80, KZ81) VALUES (9, '第二沙坑', 15, '人', '第二个沙坑，两组可同时比赛');
INSERT INTO DAKZ10 (KZ77, KZ78, KZ79, KZ80, KZ81) VALUES (10, '体育馆', 20, '人', '室内场地，雨天备用');
INSERT INTO DAKZ10 (KZ77, KZ78, KZ79, KZ80, KZ81) VALUES (11, '操场', 30, '人', '其他项目的备用场地');

-- Events 1..22 are built in; 1..17 cannot be deleted, 18..22 (hurdles, the
-- grenade throw and the combined events) can.
--
-- KZ85 sort (1 lower better, 2 higher better), KZ86 kind (1 field, 2 track,
-- 3 combined), KZ87 entry form (1 individual, 2 team, 3 mixed team), KZ89 tie
-- rule (2 = ties allowed with a prompt), KZ92 venue, KZ93 unit, KZ94 check-in
-- sheet layout (1 lanes, 2 groups, 3 three attempts, 4 high jump), KZ95 heat
-- rule (1 lanes, 2 groups).
--
-- Combined-event formulas (KZ139 men, KZ140 women) follow the IAAF tables'
-- exponents, with the coefficient chosen so that a good school result scores
-- about 1000 points (men/women): 60米 7.8/8.6 s, 100米 12.0/13.8 s,
-- 200米 24.5/28.5 s, 400米 56/66 s, 800米 2:05/2:30, 1500米 4:30/5:30,
-- 跳高 1.80/1.55 m, 跳远 6.20/5.10 m, 立定跳远 2.50/2.10 m,
-- 铅球 12.0/9.5 m, 掷垒球 50/35 m, 掷实心球 10.5/8.5 m.
-- T is seconds, D metres, d centimetres.
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (1, 2, 1, '60米', 2, '短跑，分道跑', 1, 1, '秒', 1, 1,
        '93.66*(11.5-T)^1.81', '68.45*(13-T)^1.81');
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (1, 2, 1, '100米', 2, '短跑，分道跑', 2, 1, '秒', 1, 1,
        '39.04*(18-T)^1.81', '28.07*(21-T)^1.81');
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (1, 2, 1, '200米', 2, '短跑，分道跑', 3, 2, '秒', 1, 1,
        '8.997*(38-T)^1.81', '8.424*(42.5-T)^1.81');
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (1, 2, 1, '400米', 2, '分道跑完全程', 4, 2, '秒', 1, 1,
        '2.747*(82-T)^1.81', '2.806*(91.7-T)^1.81');
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (1, 2, 1, '800米', 2, '中长跑，分组比赛', 5, 2, '分', 2, 2,
        '0.132*(250-T)^1.85', '0.1424*(270-T)^1.85');
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (1, 2, 1, '1500米', 2, '中长跑，分组比赛', 6, 2, '分', 2, 2,
        '0.05057*(480-T)^1.85', '0.05288*(535-T)^1.85');
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (1, 2, 1, '3000米', 2, '长跑，分组比赛', 7, 2, '分', 2, 2, NULL, NULL);
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (1, 2, 2, '4×100米接力', 2, '团体赛，每队4人', 8, 2, '秒', 1, 1, NULL, NULL);
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (1, 2, 2, '4×400米接力', 2, '团体赛，每队4人', 9, 2, '分', 1, 1, NULL, NULL);
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (1, 2, 3, '迎面接力', 2, '男女混合团体赛', 10, 1, '秒', 1, 1, NULL, NULL);
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (2, 1, 1, '跳高', 2, '每个高度最多试跳3次', 11, 4, '米', 4, 2,
        '1.349*(d-75)^1.42', '1.984*(d-75)^1.42');
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (2, 1, 1, '跳远', 2, '每人试跳3次，取最好成绩', 12, 5, '米', 3, 2,
        '0.2276*(d-220)^1.4', '0.3404*(d-210)^1.4');
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (2, 1, 1, '三级跳远', 2, '每人试跳3次，取最好成绩', 13, 5, '米', 3, 2, NULL, NULL);
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (2, 1, 1, '立定跳远', 2, '每人试跳3次，成绩以厘米计', 14, 6, '厘米', 3, 2,
        '0.8984*(d-100)^1.4', '1.228*(d-90)^1.4');
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (2, 1, 1, '铅球', 2, '每人试投3次，取最好成绩', 15, 7, '米', 3, 2,
        '84.67*(D-1.5)^1.05', '112.7*(D-1.5)^1.05');
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (2, 1, 1, '掷垒球', 2, '每人试投3次，取最好成绩', 16, 8, '米', 3, 2,
        '16.39*(D-5)^1.08', '24.51*(D-4)^1.08');
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (2, 1, 1, '掷实心球', 2, '双手头上前掷，试投3次', 17, 8, '米', 3, 2,
        '99.55*(D-1.5)^1.05', '129.6*(D-1.5)^1.05');
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (1, 2, 1, '100米栏', 2, '女子跨栏跑', 18, 3, '秒', 1, 1, NULL, NULL);
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (1, 2, 1, '110米栏', 2, '男子跨栏跑', 19, 3, '秒', 1, 1, NULL, NULL);
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (2, 1, 1, '掷手榴弹', 2, '每人试投3次，取最好成绩', 20, 8, '米', 3, 2, NULL, NULL);
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (2, 3, 0, '三项全能', 2, '小学组全能项目', 21, 0, '分', 0, 0, NULL, NULL);
INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)
VALUES (2, 3, 0, '五项全能', 2, '中学组全能项目', 22, 0, '分', 0, 0, NULL, NULL);

-- 三项全能: 60米, 立定跳远, 掷垒球.
INSERT INTO DAKZ18 (KZ123, KZ124) VALUES (21, 1);
INSERT INTO DAKZ18 (KZ123, KZ124) VALUES (21, 14);
INSERT INTO DAKZ18 (KZ123, KZ124) VALUES (21, 16);
-- 五项全能: 100米, 跳远, 跳高, 铅球, 800米.
INSERT INTO DAKZ18 (KZ123, KZ124) VALUES (22, 2);
INSERT INTO DAKZ18 (KZ123, KZ124) VALUES (22, 12);
INSERT INTO DAKZ18 (KZ123, KZ124) VALUES (22, 11);
INSERT INTO DAKZ18 (KZ123, KZ124) VALUES (22, 15);
INSERT INTO DAKZ18 (KZ123, KZ124) VALUES (22, 5);

-- Scoring systems: N places, first place N + 1 points, then N - 1 down to 1.
INSERT INTO DAKZ11 (KZ39, KZ40, KZ41) VALUES (8, '9,7,6,5,4,3,2,1', 1);
INSERT INTO DAKZ11 (KZ39, KZ40, KZ41) VALUES (6, '7,5,4,3,2,1', 2);
INSERT INTO DAKZ11 (KZ39, KZ40, KZ41) VALUES (5, '6,4,3,2,1', 3);
INSERT INTO DAKZ11 (KZ39, KZ40, KZ41) VALUES (3, '4,2,1', 4);
