CREATE DATABASE IF NOT EXISTS tarvesk
CHARACTER SET cp1251
COLLATE cp1251_general_ci;

CREATE USER 'tarvesk'@'%';

SET PASSWORD FOR 'tarvesk'@'%' = PASSWORD ('t7w58qe3061');

GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, GRANT OPTION, REFERENCES, INDEX, ALTER, CREATE TEMPORARY TABLES, LOCK TABLES, CREATE VIEW, SHOW VIEW, CREATE ROUTINE, ALTER ROUTINE, EXECUTE, EVENT, TRIGGER ON tarvesk.* TO 'tarvesk'@'%';

USE tarvesk;

CREATE TABLE IF NOT EXISTS info_org (
nameorg varchar(40) DEFAULT NULL,
kontaktorg varchar(40) DEFAULT NULL,
telefon varchar(15) DEFAULT NULL
)
ENGINE = INNODB
AVG_ROW_LENGTH = 16384
CHARACTER SET cp1251
COLLATE cp1251_general_ci;

CREATE TABLE IF NOT EXISTS klients (
id_kli int(11) NOT NULL AUTO_INCREMENT,
name_kli varchar(40) DEFAULT NULL,
adress_kli varchar(80) DEFAULT NULL,
kontakt_kli varchar(40) DEFAULT NULL,
telefon varchar(15) DEFAULT NULL,
kament_kli varchar(100) DEFAULT NULL,
PRIMARY KEY (id_kli)
)
ENGINE = INNODB
AUTO_INCREMENT = 1
AVG_ROW_LENGTH = 3276
CHARACTER SET cp1251
COLLATE cp1251_general_ci;

CREATE TABLE IF NOT EXISTS sotrudniki (
id_sot int(11) NOT NULL AUTO_INCREMENT,
name_sot varchar(40) DEFAULT NULL,
pass_sot varchar(20) DEFAULT NULL,
hash_sot varchar(35) DEFAULT NULL,
rull_sot varchar(15) DEFAULT NULL,
PRIMARY KEY (id_sot)
)
ENGINE = INNODB
AUTO_INCREMENT = 1
AVG_ROW_LENGTH = 4096
CHARACTER SET cp1251
COLLATE cp1251_general_ci;

INSERT INTO sotrudniki VALUES
(1, 'Администратор', '735', '6cd67d9b6f0150c77bda2eda01ae484c', 'Администратор');

CREATE TABLE IF NOT EXISTS worktarvesk (
id_zak int(11) NOT NULL AUTO_INCREMENT,
stats varchar(20) DEFAULT NULL,
datazak datetime DEFAULT NULL,
klient varchar(40) DEFAULT NULL,
klient_id int(11) DEFAULT NULL,
zaktext varchar(255) DEFAULT NULL,
worker varchar(40) DEFAULT NULL,
datawork datetime DEFAULT NULL,
rezult varchar(255) DEFAULT NULL,
dengi decimal(10, 2) DEFAULT NULL,
avtor varchar(40) DEFAULT NULL,
z_info varchar(25) DEFAULT NULL,
PRIMARY KEY (id_zak)
)
ENGINE = INNODB
AUTO_INCREMENT = 1
AVG_ROW_LENGTH = 1489
CHARACTER SET cp1251
COLLATE cp1251_general_ci;

DELIMITER $$

CREATE
DEFINER = 'root'@'localhost'
TRIGGER addhash
BEFORE INSERT
ON sotrudniki
FOR EACH ROW
BEGIN
SET new.hash_sot = MD5(new.pass_sot);
END
$$

CREATE
DEFINER = 'root'@'localhost'
TRIGGER updatehash
BEFORE UPDATE
ON sotrudniki
FOR EACH ROW
BEGIN
SET new.hash_sot = MD5(new.pass_sot);
END
$$

DELIMITER ;
